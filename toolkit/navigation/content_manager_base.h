// The base of the panel, popup and overlay managers: the definitions (content type -> view, per
// UI variation), the active view and parameters, and the opening and closing protocol.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "toolkit/navigation/content_base.h"
#include "toolkit/navigation/content_params.h"
#include "toolkit/utils/kes_log.h"
#include "toolkit/utils/serializable_dictionary.h"

using ContentDefinitionDictionary = SerializableDictionary<std::string, ObjectPtr<ContentBase>>;
using UiVariationsDictionary = SerializableDictionary<std::string, ContentDefinitionDictionary>;

class ContentManagerBase : public Behaviour {
public:
    static constexpr const char* DefaultVariation = "Default";

    ContentManagerBase();
    ~ContentManagerBase() override;

    // Every variation's definitions; only "Default" is ever consulted.
    UiVariationsDictionary Variations;
    std::shared_ptr<ContentParams> ActiveParams;
    ObjectPtr<ContentBase> ActiveView;

    // Each with the content type. Opening comes before ActiveView changes, ActiveViewChanged after.
    Event<std::string> Opening;
    Event<std::string> Opened;
    Event<std::string> Closing;
    Event<std::string> Closed;
    Event<std::string> ActiveViewChanged;

    // The definitions of "Default" (an empty set, with an error, when that variation is missing).
    const ContentDefinitionDictionary& Definitions();
    // The view defined for exactly class T (null when its entry holds none); throws
    // std::out_of_range when no view of that class was defined before the first frame.
    template <typename T>
    T* GetDefinition();
    void AddDefinition(const std::string& contentType, ContentBase* content,
                       const std::string& variation = DefaultVariation);

    virtual void Close();
    // Runs onClosed one physics step after the active view has finished closing, or at once when
    // nothing is active.
    void CloseAndDo(std::function<void()> onClosed);
    bool CompareActiveContentType(const std::string& contentType) const;

protected:
    void Start() override;
    void OnDestroy() override;

    // Makes the defined view active and listens to it; null (error logged) for missing params or
    // an undefined content type.
    virtual ContentBase* Initialize(std::shared_ptr<ContentParams> params);
    virtual void ContentOpened();
    virtual void ContentClosed(bool isSuccess);

private:
    KesLog _log{"ContentManagerBase", DebugLevels::Info};
    std::unordered_map<std::type_index, std::string> _typeDictionary;
    std::function<void()> _doAfterCloseAction;
    ContentDefinitionDictionary _missingDefault;

    void OnPreviousContentClosed(std::string contentType);
};

template <typename T>
T* ContentManagerBase::GetDefinition() {
    auto it = _typeDictionary.find(typeid(T));
    if (it == _typeDictionary.end()) throw std::out_of_range("no view of the requested class is defined");
    return dynamic_cast<T*>(Definitions().At(it->second).Get());
}
