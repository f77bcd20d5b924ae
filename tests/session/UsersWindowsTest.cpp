/*
 * Drives the user list window and the dialogs it opens, then reads the accounts back from the
 * database. Each test gives the list the ID of the signed-in user through setParams, which decides
 * the accounts shown and the buttons enabled. Dialogs open inside the tested call, so their steps
 * are handed to a ModalDriver before that call is made.
 */
#include "CPasswordHash.h"
#include "CQuestionDialog.h"
#include "CUserAccounts.h"
#include "HomeFixture.h"
#include "ModalDriver.h"
#include "TDM_AdsUsers.h"
#include "TFAddActualPassw.h"
#include "TFAddUsers.h"
#include "TFErrorMsg.h"
#include "TFZoznamUsers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

class UsersWindows : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        ASSERT_TRUE(users.setConnectToDefDBWithReindex(TDM_AdsUsers::usersDatabasePath()));
        CUserAccounts accounts(users.getAdsConnection(), 1000);
        // Acts as account 1, the administrator, and stores the new ID in janaId for the tests.
        ASSERT_EQ(accounts.save(1, -1, QStringLiteral("jana"), QStringLiteral("heslo1"), QStringLiteral("heslo1"), &janaId),
                  CUserAccounts::Save::Saved);
        // Closes the connection used for the preparation; read opens it again by itself.
        users.adsDisconnect();
    }
    // Connects anew on every call and reads the result without testing it, so the ID must belong
    // to an existing account.
    UserAccount read(int id)
    {
        users.setConnectToDefDBWithReindex(TDM_AdsUsers::usersDatabasePath());
        return *CUserAccounts(users.getAdsConnection()).account(id);
    }
    static ModalDriver::Action typeCurrentPassword(const QString &text)
    {
        // Captures the text by value, because the action runs later, when the reference passed in
        // may no longer be valid.
        return [=](QWidget *w) {
            auto *p = static_cast<TFAddActualPassw *>(w);
            p->Edit_UserPassw->setText(text);
            p->BitBtn_Ulozit->click();
        };
    }
    // For a window that is expected but should be left as it is, so that it counts as a step and
    // not as unexpected.
    static ModalDriver::Action nothing()
    {
        return [](QWidget *) {};
    }
    TDM_AdsUsers users;
    int janaId = 0;
};

TEST_F(UsersWindows, ListAndButtonsFollowTheRights)
{
    TFZoznamUsers admin(users);
    admin.setParams(1);
    ASSERT_EQ(admin.ComboBox_UserName->count(), 2);
    EXPECT_EQ(admin.ComboBox_UserName->currentText(), QStringLiteral("admin"));
    EXPECT_TRUE(admin.BitBtn_Pridat->isEnabled());
    EXPECT_FALSE(admin.BitBtn_Vymazat->isEnabled()); // own account
    // Position 1 is jana. The delete button has to follow the selection, since only the
    // administrator's own account is barred.
    admin.ComboBox_UserName->setCurrentIndex(1);
    EXPECT_TRUE(admin.BitBtn_Vymazat->isEnabled());

    TFZoznamUsers jana(users);
    jana.setParams(janaId);
    ASSERT_EQ(jana.ComboBox_UserName->count(), 1);
    EXPECT_EQ(jana.ComboBox_UserName->currentText(), QStringLiteral("jana"));
    EXPECT_FALSE(jana.BitBtn_Pridat->isEnabled());
    EXPECT_FALSE(jana.BitBtn_Vymazat->isEnabled());
}

// Tries both ways of failing to confirm the current password, a wrong one and a closed prompt, on
// the same list window.
TEST_F(UsersWindows, WrongOrMissingCurrentPasswordSavesNothing)
{
    const QString before = read(janaId).passwordHash;
    {
        TFZoznamUsers list(users);
        list.setParams(janaId);
        ModalDriver wrong;
        QString shown;
        wrong.then("TFAddUsers", nothing())
            .then("TFAddActualPassw", typeCurrentPassword(QStringLiteral("zlé")))
            .then("TFErrorMsg", [&](QWidget *w) {
                shown = static_cast<TFErrorMsg *>(w)->labelText();
                w->close();
            });
        list.editovat();
        EXPECT_TRUE(wrong.done()) << wrong.pending().join(QLatin1Char(',')).toStdString();
        // A wrong password must be reported with message 065.
        EXPECT_TRUE(shown.contains(QStringLiteral("065"))) << shown.toStdString();

        ModalDriver closed;
        closed.then("TFAddUsers", nothing()).then("TFAddActualPassw", [](QWidget *w) { w->close(); });
        list.editovat();
        EXPECT_TRUE(closed.done());
        // Closing the prompt is a cancellation, so no error window may follow it.
        EXPECT_TRUE(closed.unexpected().isEmpty()) << closed.unexpected().join(QLatin1Char(';')).toStdString();
    }
    EXPECT_EQ(read(janaId).passwordHash, before);
    EXPECT_EQ(read(janaId).name, QStringLiteral("jana"));
}

TEST_F(UsersWindows, RenameAfterTheRightPasswordKeepsThePassword)
{
    const QString before = read(janaId).passwordHash;
    {
        TFZoznamUsers list(users);
        list.setHashIterations(1000);
        list.setParams(janaId);
        ModalDriver driver;
        // Becomes null by itself when the editor is destroyed, so the timer's check below never
        // reads a deleted window.
        QPointer<TFAddUsers> editor;
        driver.then("TFAddUsers", [&](QWidget *w) { editor = static_cast<TFAddUsers *>(w); })
            .then("TFAddActualPassw", typeCurrentPassword(QStringLiteral("heslo1")));
        QObject probe;
        QTimer poll;
        // The name can be typed only after the password prompt has been answered and the editor
        // has enabled its fields. The timer fires while editovat runs its dialogs and tries again
        // until both hold.
        QObject::connect(&poll, &QTimer::timeout, &probe, [&] {
            if (editor && driver.done() && editor->Edit_UserPassw->isEnabled()) {
                // Stopped before the click, so that another tick can't type and save a second
                // time.
                poll.stop();
                // The password confirmed in the prompt is carried over into the editor, yet saving
                // it unchanged must leave the stored hash as it was.
                EXPECT_EQ(editor->Edit_UserPassw->text(), QStringLiteral("heslo1"));
                editor->Edit_UserName->setText(QStringLiteral("jana.nova"));
                editor->BitBtn_Ulozit->click();
            }
        });
        poll.start(20);
        list.editovat();
        EXPECT_EQ(list.ComboBox_UserName->currentText(), QStringLiteral("jana.nova"));
    }
    EXPECT_EQ(read(janaId).name, QStringLiteral("jana.nova"));
    EXPECT_EQ(read(janaId).passwordHash, before);
}

// Starts as the administrator and picks position 1, jana, because the first position is their own
// account. After Yes only admin may remain in the list.
TEST_F(UsersWindows, DeleteAsksAndDeletesThatAccountOnly)
{
    TFZoznamUsers list(users);
    list.setParams(1);
    list.ComboBox_UserName->setCurrentIndex(1);
    ModalDriver driver;
    driver.then("CQuestionDialog", [](QWidget *w) { static_cast<CQuestionDialog *>(w)->button(CQuestionDialog::Answer::Yes)->click(); });
    list.vymazat();
    EXPECT_TRUE(driver.done());
    ASSERT_EQ(list.shownAccounts().size(), 1);
    EXPECT_EQ(list.shownAccounts()[0].name, QStringLiteral("admin"));
}
