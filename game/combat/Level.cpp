#include "game/combat/Level.h"

#include <cmath>

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"
#include "game/rules/LevelTable.h"

void Level::ManualStart(ILevelOwner* main, std::shared_ptr<engine::Template> hitEffectTemplate,
                        std::shared_ptr<engine::Template> groundHitEffectTemplate,
                        const std::vector<std::string>& cannonNames,
                        const std::vector<const SaveData::CannonLevels*>& cannonLevels, float enemyMultiplier,
                        float lockOnRadiusAngle) {
    engine::Log::Info("Level.ManualStart enemyMul=" + engine::Format::Str(enemyMultiplier));
    state_.main = main;
    state_.hitEffectTemplate = std::move(hitEffectTemplate);
    state_.groundHitEffectTemplate = std::move(groundHitEffectTemplate);

    engine::Node* root = node().AddChild("BulletRoot");  // local placement at identity
    state_.bulletRoot = root;

    Player* player = node().GetComponentInChildren<Player>();
    state_.player = player;
    if (player) {
        engine::Node& pn = player->node();
        pn.SetPosition(pn.Position() + pn.Rotation() * engine::Vector3(0, 0.2f, 0));
        player->ManualStart(this, root, cannonNames, cannonLevels, lockOnRadiusAngle);
    }

    std::vector<Enemy*> found;
    node().GetComponentsInChildren(found);
    state_.enemies.assign(found.begin(), found.end());
    for (auto& e : state_.enemies) e->ManualStart(this, root, enemyMultiplier);

    std::vector<DynamicObject*> props;
    node().GetComponentsInChildren(props);
    state_.dynamicObjects.assign(props.begin(), props.end());

    state_.hitEffects.clear();
    state_.groundHitEffects.clear();
}

void Level::ManualFixedUpdate(float deltaTime, Orvell::PointerState* pointerState, float projectedFovYRadian,
                              PlayerControlSettings* controlSettings, BulletManager* bulletManager,
                              ParticleRenderer* particleRenderer) {
    if (Player* p = state_.player.Get())
        p->ManualFixedUpdate(deltaTime, pointerState, projectedFovYRadian, controlSettings, bulletManager,
                             particleRenderer);
    for (auto& e : state_.enemies)
        if (Enemy* enemy = e.Get())
            enemy->ManualFixedUpdate(deltaTime, state_.player.Get(), bulletManager, particleRenderer);
    for (auto& d : state_.dynamicObjects)
        if (DynamicObject* obj = d.Get()) obj->ManualFixedUpdate(deltaTime);
}

void Level::ManualUpdate(float deltaTime) {
    if (Player* p = state_.player.Get()) {
        state_.failed = false;
        p->ManualUpdate(deltaTime);
        state_.failed = p->Dead();
    }
    bool allDead = true;
    for (auto& e : state_.enemies) {
        Enemy* enemy = e.Get();
        if (!enemy) continue;  // a destroyed enemy no longer stands
        enemy->ManualUpdate(deltaTime);
        allDead = allDead && enemy->Dead();
    }
    if (allDead && !state_.failed) state_.cleared = true;
}

namespace {
// Built once: a hit must not allocate its sound's name.
const std::string kHitSe = "爆発2";
const std::string kGroundHitSe = "打ち上げ花火2";
// ボ is written as ホ plus the combining voiced mark, as the clip's file name is.
const std::string kExplosionHitSe = "ロホ\u3099ットを強く殴る1";
const std::string kExplosionSe = "爆発4";
}  // namespace

void Level::PlayEffect(EffectType type, engine::Vector3 point, float strength) {
    if (strength == 0) return;
    switch (type) {
        case EffectType::Hit:
            PlayEffect(point, state_.hitEffectTemplate.get(), &state_.hitEffects, kHitSe, -9, strength);
            break;
        case EffectType::GroundHit:
            PlayEffect(point, state_.groundHitEffectTemplate.get(), &state_.groundHitEffects, kGroundHitSe,
                       -9, strength);
            break;
        case EffectType::ExplosionHit:
            PlayEffect(point, nullptr, nullptr, kExplosionHitSe, -12, strength);
            break;
        case EffectType::Explosion:
            PlayEffect(point, nullptr, nullptr, kExplosionSe, -12, strength);
            break;
    }
}

void Level::PlayEffect(engine::Vector3 point, const engine::Template* effectTemplate,
                       std::vector<engine::Ref<engine::ParticleEffect>>* instances, const std::string& seName,
                       float baseSeVolume, float strength) {
    if (DestroyRequested() || !GetNode() || GetNode()->DestroyRequested()) return;
    if (effectTemplate && instances) {
        engine::ParticleEffect* effect = nullptr;
        for (auto& r : *instances)
            if (r && !r->IsPlaying()) {
                effect = r.Get();
                break;
            }
        if (!effect) {
            effect = effectTemplate->InstantiateAs<engine::ParticleEffect>(&node());
            if (effect) instances->emplace_back(effect);
        }
        if (effect) {
            float s = 0.5f * std::sqrt(std::fmax(0.0f, strength));
            effect->node().SetPosition(point);
            effect->node().SetLocalScale({s, s, s});
            effect->Play();
        }
    }
    Player* player = state_.player.Get();
    float d = player ? engine::Vector3::Distance(player->Position(), point) : 1.0f;
    float volume = baseSeVolume - 10.0f * std::log10(d) + 10.0f * std::log10(strength);
    float pitch = std::pow(2.0f, engine::Random::Range(-0.5f, 0.5f));
    PlaySe(seName, volume, false, true, pitch, 0);
}

bool Level::SoundOn() const {
    return state_.main && state_.main->SoundOn();
}

void Level::PlaySe(const std::string& name, float volume, bool loop, bool stopSame, float pitch,
                   float delay) {
    if (state_.main) state_.main->PlaySe(name, volume, loop, stopSame, pitch, delay);
}

void Level::OnEnemyDie(Enemy& enemy) {
    if (state_.main) state_.main->OnEnemyDie(enemy);
}

void Level::ForceClear() {
    for (auto& e : state_.enemies)
        if (Enemy* enemy = e.Get()) enemy->Die();
    state_.forceCleared = true;
}

Level* Level::Instantiate(const LevelTable& table, int index, engine::Node* parent,
                          engine::Resources& resources) {
    std::string path = table.LevelPath(index);
    std::shared_ptr<engine::Template> t =
        table.Count() > 0 ? resources.Load<engine::Template>(path) : std::shared_ptr<engine::Template>();
    if (t) {
        Level* level = t->InstantiateAs<Level>(parent);
        // A level template is about a tenth of a megabyte once read and is used once per attempt:
        // kept, the templates of every level played would pile up over a session. A retry reads it
        // again.
        resources.Unload<engine::Template>(path);
        if (level) return level;
        engine::Log::Error("Level template " + path + " has no Level component at its root");
    }
    engine::Log::Exception("FileNotFoundException: レベルがないよ!! " + path);
    return nullptr;
}

void Level::ForceFail() {
    if (Player* p = state_.player.Get()) p->Kill();
}
