// Closing the window while a transfer is under way. The program then stops the background workers before it
// tears the engine down (src/app/main.cpp): the transfer's worker runs to its end with the engine still there,
// and none is left using it afterwards. Stopping the workers lasts for the rest of the process, so this file
// holds one test and runs as an executable of its own.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "gui/wallet_fixture.h"
#include "tk/background.h"

namespace corvelle::test {
namespace {

class WindowClose : public WalletTest {};

TEST_F(WindowClose, TheWorkersStopOnlyOnceATransferUnderWayHasEnded) {
  wallet.balances.ether = ether("1");
  sign_in();
  app().show_frame("MainWindowSend");
  screens::MainWindowSend& w = ether_form();
  type(w.entry_1, "0.25");
  type(w.entry_2, kAlice);
  ASSERT_EQ(state(w.button_6.button()), "normal");

  // The transfer ends only when the test lets it, and says when it has ended.
  std::mutex m;
  std::condition_variable cv;
  bool go = false, started = false;
  std::atomic<bool> ended = false;
  wallet.transfer_script = [&](const engine::TransferIntent&, const engine::FeeEstimate&) {
    {
      std::unique_lock g(m);
      started = true;
      cv.notify_all();
      cv.wait(g, [&] { return go; });
    }
    engine::TransferResult r;
    r.status = engine::TransferResult::Status::sent;
    r.hash = "0x" + std::string(64, 'e');
    ended = true;
    return r;
  };
  gui.click(w.button_6.button());
  {
    // Under way on its worker (a job still queued when the workers stop would never start at all).
    std::unique_lock g(m);
    cv.wait(g, [&] { return started; });
  }
  app().close_app();

  // While the transfer waits, stopping cannot report done (however short or long the wait it is given).
  EXPECT_FALSE(tk::stop_background_work(std::chrono::milliseconds(10)));
  EXPECT_FALSE(ended);
  {
    std::lock_guard g(m);
    go = true;
  }
  cv.notify_all();
  // Done only once the transfer has returned: the engine may go now.
  ASSERT_TRUE(tk::stop_background_work(std::chrono::minutes(2)));
  EXPECT_TRUE(ended);
  EXPECT_EQ(wallet.presses, 1);
  // The closed window's screens go with the shell; the transfer's answer finds no one to tell.
  t.reset();
}

}  // namespace
}  // namespace corvelle::test
