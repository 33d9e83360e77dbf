#include "app/MainScene.h"

MainScene::MainScene(engine::Application& app, engine::Resources& resources, const AppOptions& options,
                     const AppPaths& paths)
    : app_(app), resources_(resources) {}

MainScene::~MainScene() = default;

void MainScene::FillSummary(RunSummary& summary) const {}
