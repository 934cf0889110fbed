#include "screens/wallet_opening.h"

#include "app/main_application.h"
#include "screens/recipes.h"
#include "tk/background.h"

namespace corvelle::screens {

bool begin_wallet_entry(Screen& s, std::function<engine::WalletEntryReads()> read,
                        std::function<void(EntryReads)> answered) {
  app::MainApplication& shell = s.controller();
  if (!shell.begin_entry()) return false;
  tk::in_background<EntryReads>(
      s, [read = std::move(read)] { return std::make_shared<const engine::WalletEntryReads>(read()); },
      [&shell, answered = std::move(answered)](tk::Outcome<EntryReads>& r) {
        // Whatever happens below, an entry that did not go on to build the screens is over.
        struct EndUnlessBuilding {
          app::MainApplication& shell;
          ~EndUnlessBuilding() {
            if (!shell.building_frames()) shell.end_entry();
          }
        } end{shell};
        answered(r.value());
      });
  return true;
}

namespace {

void show_in_red(const tk::CanvasText& message, const char* text) {
  message.set_fill(colour::kError);
  message.set_text(text);
}

}  // namespace

void open_wallet(Screen& s, EntryReads reads, std::function<void()> sign_in, std::function<void()> sign_out,
                 tk::CanvasText message, std::function<void()> opened) {
  // Another chain's balances would show as main-network values, and a transfer signed for the main network
  // would go to it.
  app::MainApplication& shell = s.controller();
  if (!reads->on_mainnet()) {
    shell.end_entry();
    show_in_red(message, reads->chain_id.ok() ? app::kOtherChain : app::kWalletOpenFailed);
    return;
  }
  sign_in();
  shell.add_frames(std::move(reads), [&shell, sign_out = std::move(sign_out), message = std::move(message),
                                      opened = std::move(opened)](bool built) {
    shell.end_entry();
    if (!built) {
      sign_out();
      show_in_red(message, app::kWalletOpenFailed);
      return;
    }
    shell.show_frame("MainWindow");
    opened();
  });
}

}  // namespace corvelle::screens
