// The version check at start-up and the update offer.
//
// CheckForUpdate (once, on the user-interface thread, from the main
// window's created event): deletes the backup a previous update left beside
// the program (program + ".bak"), fetches the service's configuration into
// cloud::RemoteConfig(), and, when the service's version is newer than ours
// by more than 1e-7, says so in a message box owned by `owner`, then either
// opens the download address in the browser (".dweb" true) or runs the
// update window, and ends the process with exit code 0. It returns only when
// there is no newer version. OfferUpdate does the same but, instead of
// ending the process, gives true when it has offered an update.
//
// PendingUpdate() holds what the update window needs (the download address,
// the update log, the expected digest); written only here, read by the
// update window, released at process exit.
#pragma once

#include "app/text/text.h"
#include "app/toolkit/toolkit.h"

namespace update {

struct UpdateOffer {
  text::Text downloadUrl;
  text::Text updateLog;
  // When not empty, the download's SHA-256 in 64 hex digits; a download
  // without that digest (or against a text that is no such digest) fails.
  text::Text sha256;
};

UpdateOffer& PendingUpdate();
void ReleasePendingUpdate();

bool OfferUpdate(toolkit::Toolkit& toolkit, toolkit::WindowId owner);
void CheckForUpdate(toolkit::Toolkit& toolkit, toolkit::WindowId owner);

// The configuration key "params." + appKey + suffix.
text::Text ConfigKey(std::string_view suffix);

}  // namespace update
