// The version check at start-up and the update offer.
//
// CheckForUpdate (once, on the user-interface thread, from the main
// window's created event): deletes the backup a previous update left beside
// the program (program + ".bak"), fetches the service's configuration into
// cloud::RemoteConfig(), and, when the service's version is newer than ours
// by more than 1e-7, says so in a message box (the toolkit's, owned by the
// main window), then either opens the download address in the browser
// (".dweb" true) or runs the update window as a modal dialog owned by
// `owner`, and ends the process with exit code 0. It returns only when
// there is no newer version. OfferUpdate does the same but, instead of
// ending the process, gives true when it has offered an update.
//
// PendingUpdate() holds what the update window needs (the download address,
// the update log, the offered version and its signature); written only here,
// read by the update window, released at process exit.
#pragma once

#include "text/text.h"
#include "toolkit/toolkit.h"

namespace update {

struct UpdateOffer {
  text::Text downloadUrl;
  text::Text updateLog;
  // The version the service offers (".ver") and its release signature
  // (".sig", release_signature.h): the download is installed only when the
  // signature binds it to this version and to our application key.
  double version = 0;
  text::Text signature;
};

UpdateOffer& PendingUpdate();
void ReleasePendingUpdate();

bool OfferUpdate(toolkit::Toolkit& toolkit, toolkit::WindowId owner);
void CheckForUpdate(toolkit::Toolkit& toolkit, toolkit::WindowId owner);

}  // namespace update
