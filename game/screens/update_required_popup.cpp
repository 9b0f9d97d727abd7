/*
 * Passes the button press on to KesGm, which opens the store page.
 */
#include "game/screens/update_required_popup.h"

#include "toolkit/gm/kes_gm.h"

void UpdateRequiredPopup::OnOkButtonClicked() { KesGm::OpenStorePage(); }
