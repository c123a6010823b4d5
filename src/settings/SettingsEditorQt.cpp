// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsEditorQt.h"

namespace quotelark {

void SettingsEditorQt::ShowModal(bool /*ownedByMainController*/) {
    // The main controller has no window of its own to own the editor: it opens centred on the
    // screen either way.
    frmSettings editor(services_);
    editor.exec();
}

}  // namespace quotelark
