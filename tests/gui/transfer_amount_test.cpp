// The amount field of both transfer forms: a comma, typed or pasted, is the decimal point (many keyboards and
// locales write "0,5"), and what the engine is asked to estimate and send is that amount, never the digits
// without it.
#include "gui/wallet_fixture.h"

namespace corvelle::test {
namespace {

class TransferAmount : public WalletTest {};

TEST_F(TransferAmount, ACommaTypedOrPastedIsTheDecimalPointOnBothForms) {
  wallet.balances.ether = ether("10");
  wallet.token_balances[kUsdc] = token("12.5", 6);
  sign_in();
  const struct {
    const char* key;
    tk::Entry amount, recipient;
    screens::SendButton send;
    std::string contract;  // "" for Ether
  } forms[] = {
      {"MainWindowSend", ether_form().entry_1, ether_form().entry_2, ether_form().button_6, ""},
      {"MainWindowSend1", token_form().entry_1, token_form().entry_2, token_form().button_7, kUsdc},
  };
  enum class Way { keys, paste };
  const struct {
    Way way;
    const char* input;
    const char* shown;  // what the field then holds: an amount is estimated and sent
  } cases[] = {
      {Way::keys, "0,5", "0.5"},
      {Way::keys, "1,5", "1.5"},
      {Way::paste, "0,5", "0.5"},
      // One point in all, however it is written: a second comma or point is refused.
      {Way::keys, "0,5,", "0.5"},
      {Way::keys, "0.5,", "0.5"},
      {Way::keys, "1,5.", "1.5"},
      {Way::paste, "1,2,3", ""},
      // The balance still caps the amount (the second 9 is refused on both forms).
      {Way::keys, "99,5", "9.5"},
  };
  for (const auto& f : forms) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.key) + (c.way == Way::keys ? " typed " : " pasted ") + c.input);
      app().show_frame(f.key);
      f.recipient.erase(0, "end");
      type(f.recipient, kAlice);
      f.amount.erase(0, "end");
      gui.settle();
      const std::size_t estimated_before = wallet.estimated.size();
      if (c.way == Way::keys) {
        gui.press_keys(f.amount, c.input);
      } else {
        gui.paste_clipboard(f.amount, c.input);
      }
      gui.drain();
      EXPECT_EQ(f.amount.get(), c.shown);
      // The window catches up between keys, so what was typed so far may be estimated too ("1" of "1,5"), but
      // never the digits run together ("15").
      for (std::size_t i = estimated_before; i < wallet.estimated.size(); ++i) {
        const Transfer& asked = wallet.estimated[i];
        const bool typed_so_far = std::string_view(c.shown).starts_with(asked.amount);
        EXPECT_TRUE(asked.to == kAlice && asked.contract == f.contract && typed_so_far) << asked;
      }
      if (*c.shown == '\0') continue;
      const std::size_t sent_before = wallet.sent.size();
      click(f.send.button());
      ASSERT_EQ(wallet.sent.size(), sent_before + 1);
      EXPECT_EQ(wallet.sent.back(), (Transfer{kAlice, c.shown, f.contract, 21000}));
    }
  }
}

}  // namespace
}  // namespace corvelle::test
