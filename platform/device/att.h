// The tracking authorization prompt of a simulated iOS: the system's status and its one-time
// dialog. The dialog's answer comes from a test (Answer) or the settings below, and is always
// delivered inside the frame loop (input stage), never from the call that asked.
#pragma once

#include <functional>

// The system's values: 0 to 3, as the platform reports them.
enum class TrackingStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// What the player does with the dialog. NoAnswer leaves it open.
enum class TrackingAnswer { Allow, Deny, Restricted, NoAnswer };

// Settings, read when a dialog opens (and "att.status" on the first status read):
//   "att.status"       the status before any dialog: notDetermined (default), restricted,
//                      denied or authorized; a simulated device that was asked in an earlier run.
//   "att.answer"       allow, deny, restricted or none (default): the answer given by itself.
//   "att.answerDelay"  real seconds from the dialog's opening to that answer (default 0).
class TrackingAuthorization {
public:
    using Callback = std::function<void(TrackingStatus)>;

    static TrackingStatus Status();

    // While the status is NotDetermined, opens the dialog (or joins the open one); the callback
    // gets the new status once it is answered. Otherwise no dialog: the callback gets the status
    // in the next frame.
    static void Request(Callback callback);

    static bool IsDialogShown();
    // Dialogs opened since the last Reset.
    static int DialogCount();

    // Answers the open dialog; the status changes and the callbacks run in the next frame.
    // False (nothing changes) when no dialog is open or the answer is NoAnswer.
    static bool Answer(TrackingAnswer answer);

    // Forgets the status, the dialog, its callbacks and the count (tests).
    static void Reset();
};
