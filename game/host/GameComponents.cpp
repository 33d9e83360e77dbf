#include "game/host/GameComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/combat/Bullet.h"
#include "game/combat/BulletExplosion.h"
#include "game/combat/BulletManager.h"
#include "game/combat/Cannon.h"
#include "game/combat/CannonView.h"
#include "game/combat/CollisionDetector.h"
#include "game/combat/DummyPlayer.h"
#include "game/combat/DynamicObject.h"
#include "game/combat/Enemy.h"
#include "game/combat/Level.h"
#include "game/combat/Player.h"
#include "game/combat/ShootTest.h"
#include "game/combat/TestTarget.h"
#include "game/effects/LightingScene.h"
#include "game/effects/MultiPhysicsScene.h"
#include "game/effects/ParticleRenderer.h"
#include "game/effects/SphereParticleEmitter.h"
#include "game/flow/Main.h"
#include "game/host/SandboxDriver.h"
#include "game/ui/BuyButton.h"
#include "game/ui/CannonLevelItem.h"
#include "game/ui/CannonLevelsView.h"
#include "game/ui/DualPurchaseButton.h"
#include "game/ui/LevelComplete.h"
#include "game/ui/LevelController.h"
#include "game/ui/LevelIndexView.h"
#include "game/ui/MainUi.h"
#include "game/ui/MoneyView.h"
#include "game/ui/SettingsButton.h"
#include "game/ui/SettingsScene012.h"
#include "game/ui/TargetSight.h"
#include "game/ui/ToggleButtonItem.h"
#include "game/ui/ToggleButtons.h"

void RegisterGameComponents(engine::ComponentRegistry& registry) {
    // GameHost searches the built scene for this type and hands it the game context; a scene
    // without one still builds.
    registry.Register<Main>();
    registry.Register<Level>();
    registry.Register<Player>();
    registry.Register<Enemy>();
    registry.Register<DynamicObject>();
    // Also looked up by GameHost after the scene is built, to expose the bullet pool.
    registry.Register<BulletManager>();
    registry.Register<Bullet>();
    registry.Register<BulletExplosion>();
    registry.Register<CollisionDetector>();
    registry.Register<TestTarget>();
    registry.Register<ParticleRenderer>();
    registry.Register<SphereParticleEmitter>();
    registry.Register<LightingScene>();
    registry.Register<MultiPhysicsScene>();
    registry.Register<MainUi>();
    registry.Register<Cannon>();
    registry.Register<CannonView>();
    // The Gatling and missile views have entries of their own beside CannonView, because each
    // Register call names a single class.
    registry.Register<CannonViewGatling>();
    registry.Register<CannonViewMissile>();
    registry.Register<DummyPlayer>();
    registry.Register<ShootTest>();
    // Takes the controlling role in test scenes, where it starts and steps the level itself.
    registry.Register<SandboxDriver>();
    registry.Register<MoneyView>();
    registry.Register<TargetSight>();
    registry.Register<SettingsButton>();
    registry.Register<LevelIndexView>();
    registry.Register<LevelController>();
    registry.Register<DualPurchaseButton>();
    registry.Register<CannonLevelItem>();
    registry.Register<CannonLevelsView>();
    registry.Register<ToggleButtonItem>();
    registry.Register<ToggleButtons>();
    registry.Register<BuyButton>();
    registry.Register<SettingsScene012>();
    // The one type here that lives in a kit namespace, so it must be written with its full
    // qualification.
    registry.Register<Orvell::HyperCasual::LevelComplete>();
}
