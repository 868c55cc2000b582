// The texts the service steers in the main window: the promotion link on the
// first two pages and the feedback page on the third.
//
// FillPromotion (once, from the created event, after the update check) takes
// the promotion address into Process().promotionUrl, writes the promotion
// text into both link labels and sends the help page's web view to the
// feedback address; missing keys give empty texts. OpenPromotion (a click on
// either link) opens the promotion address in the browser when there is one.
// User-interface thread.
#pragma once

#include "toolkit/toolkit.h"

namespace app {

void FillPromotion(toolkit::Toolkit& toolkit);
void OpenPromotion(toolkit::Toolkit& toolkit);

}  // namespace app
