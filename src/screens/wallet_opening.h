#pragma once
// Opening the wallet from a screen: the steps of a wallet entry as the screens take them (the engine's side, the
// one wave of reads, is engine/wallet_entry.h). Started by the sign-in screen and by the wallet-created page. The
// click that starts it
// reads, on a worker and in one wave of requests, everything the signed-in screens show
// (Engine::read_wallet_entry); the answers come back on the event loop, where the screen that started the
// entry judges them and, when all is well, has the shell build the signed-in screens from them. The window
// keeps drawing throughout; Tk's busy cursor shows over it and a second click does nothing until the entry ends.
#include <functional>
#include <memory>

#include "engine/wallet_entry.h"
#include "screens/screen.h"
#include "tk/widget.h"

namespace corvelle::screens {

using EntryReads = std::shared_ptr<const engine::WalletEntryReads>;

// Starts a wallet entry from `s` unless one is under way (then nothing happens and the answer is false): the
// busy cursor, `read()` on a worker, then `answered(reads)` on the event loop. The entry ends when `answered`
// returns, unless it went on with open_wallet. A read that fails ends the entry with nothing shown; its failure
// goes to the background-error report.
bool begin_wallet_entry(Screen& s, std::function<engine::WalletEntryReads()> read,
                        std::function<void(EntryReads)> answered);

// The entry's last steps: sign_in() (the engine's set_log_username), the shell builds the signed-in screens from
// `reads`, "MainWindow" is shown, then opened(). When the screens cannot be built, sign_out() takes the user name
// back, `message` shows "Could not open the wallet!" in red and the screen stays. A node that did not say it
// serves the main network opens nothing and signs nobody in: `message` shows app::kOtherChain in red when it
// named another chain, "Could not open the wallet!" when its chain id could not be read (a screen that judges
// the node's connectivity judges that failure before). The entry ends either way.
void open_wallet(Screen& s, EntryReads reads, std::function<void()> sign_in, std::function<void()> sign_out,
                 tk::CanvasText message, std::function<void()> opened);

}  // namespace corvelle::screens
