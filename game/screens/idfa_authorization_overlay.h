// The tracking-consent overlay shown before the system's tracking prompt: remote texts (the
// header as rich text), a pulsing glow behind "Allow", a show counter kept across runs, and the
// player's decision reported as "ATTCustomOverlay" once the GM client is ready.
#pragma once

#include <memory>
#include <string>

#include "platform/animation/tween.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"
#include "toolkit/gm/idfa_authorization_status.h"
#include "toolkit/gm/remote_variable.h"
#include "toolkit/navigation/overlay_view.h"
#include "toolkit/utils/kes_log.h"

class IDFAAuthorizationOverlayParams;

class IDFAAuthorizationOverlay : public OverlayView {
public:
    static constexpr const char* TotalShowCountKey = "attOverlayTotalShowCountKey";
    static constexpr const char* HeaderKey = "idfaAuthorizationHeader";
    static constexpr const char* HeaderDefault =
        "<b><color=#02CE55>Allow now</color></b>, so you will not be distracted by random ads later!";
    static constexpr const char* DescriptionKey = "idfaAuthorizationDesc";
    static constexpr const char* DescriptionDefault = "97% of users want to see tailored ads.";
    static constexpr float GlowSeconds = 0.6f;

    // Set in the scene, before the view wakes.
    struct SceneReferences {
        Text* headerText = nullptr;
        Text* descriptionText = nullptr;
        Image* glowImage = nullptr;
    };
    void SetSceneReferences(const SceneReferences& references);

    using OverlayView::Open;
    void Open(std::shared_ptr<OverlayParams> params) override;
    void Close() override;

    // Bound to the overlay's buttons. "Allow" asks for the system prompt and leaves the overlay
    // open until the authorization status changes; "Later" closes it and releases the caller.
    void AllowClicked();
    void LaterClicked();

    // Openings of the overlay on this installation.
    static int32_t TotalShowCount();

    // The parameters of the current opening; null when it was opened with another class.
    const std::shared_ptr<IDFAAuthorizationOverlayParams>& ConsentParams() const { return _params; }
    bool IsGlowing() const { return _glowTween.IsActive(); }

    KesLog Log{"IDFAAuthorizationOverlay", DebugLevels::Debug};

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    ObjectPtr<Text> _headerText;
    ObjectPtr<Text> _descriptionText;
    ObjectPtr<Image> _glowImage;
    std::unique_ptr<RemoteString> _headerString;
    std::unique_ptr<RemoteString> _descriptionString;
    std::shared_ptr<IDFAAuthorizationOverlayParams> _params;
    Tween _glowTween;
    Color _initialGlowColor = Color::White();

    static void SetTotalShowCount(int32_t count);
    void StartGlow();
    void StopGlow();
    void ReportDecision(const std::string& result) const;
    void OnAuthorizationStatusChanged(IDFAAuthorizationStatus status);
};
