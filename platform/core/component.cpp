/*
 * Answers where a component stands in the object tree, and passes a behaviour's switching and
 * routines on to the running engine, with the behaviour as the routines' owner.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

Component::Component() = default;
Component::~Component() = default;

Transform& Component::transform() const { return _gameObject->transform(); }

bool Component::IsActiveAndEnabled() const {
    return _gameObject && _gameObject->ActiveInHierarchy() && Enabled();
}

bool Component::WillBeDestroyed() const {
    if (IsDestroying()) return true;
    if (!_gameObject) return false;
    // Destroy marks only the object it was given, so a doomed ancestor is found by climbing to the
    // root.
    for (const Transform* t = &_gameObject->transform(); t; t = t->Parent())
        if (t->gameObject().IsDestroying()) return true;
    return false;
}

void Behaviour::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // The flag is already stored, so a behaviour switched on under an inactive object gets its
    // OnEnable later, when Engine::Activate reads Enabled().
    if (!Attached() || !gameObject().ActiveInHierarchy() || IsDestroying()) return;
    Engine& engine = Engine::Current();
    if (enabled)
        engine.EnableComponent(*this);
    else
        engine.DisableComponent(*this);
}

Coroutine Behaviour::StartCoroutine(Routine routine) {
    if (!Attached() || !gameObject().ActiveInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" +
                   (Attached() ? gameObject().Name() : std::string()) + "' is inactive!");
        return {};
    }
    return Engine::Current().Routines().Start(std::move(routine), this);
}

void Behaviour::StopCoroutine(const Coroutine& coroutine) { Engine::Current().Routines().Stop(coroutine); }

void Behaviour::StopAllCoroutines() { Engine::Current().Routines().StopAllOf(this); }
