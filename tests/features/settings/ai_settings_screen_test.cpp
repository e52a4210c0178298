// The AI key page against the fake service answering as the demo shop: the key checked before
// anything is sent, a save with and without a typed key, a refused save keeping the key, an
// unknown stored model sent back as it is, the check and the removal, and the page without the
// right to change the store or to see it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "core/ui/busy_button.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "features/settings/ui/ai_settings_screen.h"
#include "settings_screen_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::SettingsScreenRig;
using test::spinUntil;

constexpr char kAiPath[] = "/api/v1/app/store/ai";

struct AiPage {
  explicit AiPage(SettingsScreenRig& r) : rig(r) {
    r.signIn();
    page = new AiSettingsScreen(*r.rig.container, &r.window);
    page->resize(r.window.size());
    page->show();
    EXPECT_TRUE(spinUntil([&] {
      const PageState s = page->states()->state();
      return s == PageState::content || s == PageState::empty || s == PageState::failed;
    }));
  }
  std::size_t gets() const { return rig.requests("GET", kAiPath).size(); }
  std::vector<test::FakeRequest> puts() const { return rig.requests("PUT", kAiPath); }
  void saveWith(const QString& key) {
    page->keyField()->setText(key);
    page->saveButton()->click();
  }

  SettingsScreenRig& rig;
  QPointer<AiSettingsScreen> page;
};

TEST(AiSettingsScreen, ChecksTheKeyBeforeSendingAndSavesTheModelWithTheKeyOnlyWhenTyped) {
  SettingsScreenRig r;
  AiPage p(r);
  AiSettingsScreen& page = *p.page;
  ASSERT_EQ(page.states()->state(), PageState::content);
  EXPECT_EQ(page.statusBadge()->label(), "Connected");
  EXPECT_EQ(page.statusBadge()->tone(), Tone::good);
  EXPECT_EQ(page.endingLine()->text(), "Saved key ends in Q7xa");
  EXPECT_EQ(page.keyField()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(page.modelChoice()->currentText(), "gemini-2.5-flash");

  // Too short after trimming: the field says so and nothing goes out.
  p.saveWith(QStringLiteral("  ") + QString(19, u'k') + QStringLiteral("  "));
  test::drainEvents();
  EXPECT_EQ(page.keyError()->text(), "That key looks too short");
  EXPECT_TRUE(page.keyError()->isVisibleTo(&page));
  EXPECT_TRUE(p.puts().empty());

  const std::size_t before = p.gets();
  page.modelChoice()->setCurrentIndex(2);
  emit page.modelChoice()->activated(2);
  const QString key = QStringLiteral("AIzaSyD-demo-key-0123WXYZ");
  p.saveWith(QStringLiteral(" ") + key + QStringLiteral(" "));
  ASSERT_TRUE(spinUntil([&] { return p.puts().size() == 1 && page.keyField()->text().isEmpty(); }));
  EXPECT_EQ(p.puts()[0].body,
            R"({"model":"gemini-2.5-pro","apiKey":")" + key.toStdString() + R"(","provider":"gemini"})");
  ASSERT_TRUE(spinUntil([&] { return page.endingLine()->text() == "Saved key ends in WXYZ"; }));
  EXPECT_GT(p.gets(), before);
  EXPECT_FALSE(page.keyError()->isVisibleTo(&page));
  EXPECT_EQ(r.toast(), "AI key saved.");

  // With a key stored, an empty field keeps it and sends only the model.
  page.saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return p.puts().size() == 2; }));
  EXPECT_EQ(p.puts()[1].body, R"({"model":"gemini-2.5-pro","provider":"gemini"})");
}

TEST(AiSettingsScreen, ARefusedSaveKeepsTheTypedKeyAndAnUnknownStoredModelGoesBackUnchanged) {
  SettingsScreenRig r;
  r.rig.service.on("GET", kAiPath,
                   FakeAnswer::json({{"configured", true}, {"model", "gemini-1.5-pro"}, {"keyLast4", "abcd"}}));
  r.rig.service.on(
      "PUT", kAiPath,
      FakeAnswer::json({{"statusCode", 422}, {"code", "AI_KEY_REFUSED"}, {"message", "Key refused."}}, 422));
  AiPage p(r);
  AiSettingsScreen& page = *p.page;
  EXPECT_EQ(page.modelChoice()->currentIndex(), -1);
  const QString key(24, u'z');
  p.saveWith(key);
  ASSERT_TRUE(spinUntil([&] { return p.puts().size() == 1 && !page.saveButton()->busy(); }));
  EXPECT_EQ(p.puts()[0].body,
            R"({"model":"gemini-1.5-pro","apiKey":")" + key.toStdString() + R"(","provider":"gemini"})");
  EXPECT_EQ(page.keyField()->text(), key);
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "Key refused."; }));
}

TEST(AiSettingsScreen, ChecksAndRemovesTheKeyThenAsksForOneAgain) {
  SettingsScreenRig r;
  AiPage p(r);
  AiSettingsScreen& page = *p.page;
  ASSERT_TRUE(page.testButton()->isVisibleTo(&page));
  page.testButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.toast() == "Your key works."; }));
  EXPECT_EQ(r.requests("POST", "/api/v1/app/store/ai/test").size(), 1u);

  page.removeButton()->click();
  r.confirmQuestion();
  ASSERT_TRUE(spinUntil([&] { return page.statusBadge()->label() == "Not connected"; }));
  EXPECT_EQ(r.requests("DELETE", kAiPath).size(), 1u);
  EXPECT_FALSE(page.testButton()->isVisibleTo(&page));
  EXPECT_FALSE(page.removeButton()->isVisibleTo(&page));
  EXPECT_FALSE(page.endingLine()->isVisibleTo(&page));

  // Without a stored key an empty field is refused locally.
  page.saveButton()->click();
  test::drainEvents();
  EXPECT_EQ(page.keyError()->text(), "Required");
  EXPECT_TRUE(p.puts().empty());
}

TEST(AiSettingsScreen, ShowsTheStatusToAReaderAndNothingToAMemberWhoMayNotSeeTheStore) {
  {
    SettingsScreenRig r({"orders.read"});
    AiPage p(r);
    ASSERT_TRUE(spinUntil([&] { return r.requests("GET", "/api/v1/app/me/access").size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return p.page->states()->state() == PageState::empty; }));
    // The refresh asks nothing once the access says no.
    const std::size_t before = p.gets();
    p.page->findChild<QToolButton*>(QStringLiteral("aiSettingsRefresh"))->click();
    test::drainEvents();
    EXPECT_EQ(p.gets(), before);
  }
  {
    SettingsScreenRig r({"store.read"});
    AiPage p(r);
    ASSERT_EQ(p.page->states()->state(), PageState::content);
    EXPECT_EQ(p.page->statusBadge()->label(), "Connected");
    EXPECT_FALSE(p.page->editor()->isVisibleTo(p.page));
  }
}

}  // namespace
}  // namespace ivrelt
