/*
 * Passes the share text and the store address, read from the settings at each call, to the calling
 * component's system services.
 */
#include "shell/store_page.h"

#include "platform/scene/component.h"
#include "platform/base/settings.h"
#include "platform/system/system_services.h"

namespace sky {

void StorePage::Share(const Component& from) {
  from.GetSystem().Share(kShareText, from.GetSettings().Get(Settings::kStoreUrl));
}

void StorePage::Review(const Component& from) {
  from.GetSystem().OpenAddress(from.GetSettings().Get(Settings::kStoreUrl));
}

}  // namespace sky
