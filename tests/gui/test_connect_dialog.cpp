// The connection dialog, the phone book dialog and the serial settings,
// driven offscreen through their real controls, with the book in a real
// settings file (the book itself: tests/link/test_connection_book.cpp).
#include "gui_helpers.h"

#include "base/inistore.h"
#include "common/scripted_host.h"
#include "common/pty_pair.h"
#include "common/book_file.h"
#include "common/test_env.h"
#include "link/connect_dialog.h"
#include "link/connection_book.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A test that needs entries remembered from one dialog to the next keeps this path and passes it
// again; the others ask for a new one for each dialog.
QString freshSettings()
{
    return testenv::freshDir(QStringLiteral("book")) + QStringLiteral("/Pelion32.set");
}

// Meter ids 7 and 3 differ from the 1 of a first use, and the server port depends on the model, so
// a field's text shows where its number came from.
ConnectionChoice given(int model)
{
    ConnectionChoice c;
    c.modelCode = model;
    c.portNumber = 1;
    c.meterId = model == 1 ? 7 : 3;
    // The first part of the address is the highest byte: 0xC0 is 192, 0xA8 is 168, 0x00 is 0 and
    // 0x64 is 100.
    c.ipAddress = 0xC0A80064;  // 192.168.0.100
    c.serverPort = model == 1 ? 10001 : 502;
    return c;
}

// click() on a disabled button does nothing, so the state is asserted first to make the cause
// plain. A failed ASSERT leaves this helper only; the calling test goes on.
void click(QWidget* dialog, const char* name)
{
    auto* b = gui::child<QAbstractButton>(dialog, name);
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isEnabled()) << name << " is disabled";
    b->click();
}

// Picks a list entry as the operator does: the entry becomes current and
// the list reports it as activated.
void choose(QComboBox* combo, int index)
{
    ASSERT_TRUE(combo->isEnabled());
    ASSERT_LT(index, combo->count());
    combo->setCurrentIndex(index);
    // Qt sends activated() for a user's pick and not for setCurrentIndex(), so the signal is sent
    // by hand.
    emit combo->activated(index);
}

// Replaces the field's text through key events, so validators and edit signals work as they do for
// an operator, which setText() would not give. The old text is deleted first, as typed keys are
// otherwise added to it.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

QStringList items(QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

}  // namespace

// Seven combinations run: RS-232 and TCP/IP for each of the three models, and RS-485 for model 2
// alone.
TEST(ConnectDialog, ControlsFollowModelProtocolAndConnectionType)
{
    ScriptedHost h;
    const QString file = freshSettings();
    for (int model : {1, 2, 3}) {
        for (int protocol : {0, 1, 2}) {
            if (protocol == 1 && model != 2)
                continue;  // RS-485 is offered for the 2930 only
            SCOPED_TRACE(testing::Message() << "model " << model << " protocol " << protocol);
            // The dialogs share one settings file, but none of them is accepted, so nothing is
            // remembered and each starts at RS-232 and Direct.
            CConnect dialog(given(model), file);
            dialog.show();
            EXPECT_TRUE(gui::child<QRadioButton>(&dialog, "rs232")->isChecked());
            EXPECT_TRUE(gui::child<QRadioButton>(&dialog, "direct")->isChecked());
            EXPECT_EQ(gui::child<QRadioButton>(&dialog, "rs485")->isEnabled(), model == 2);
            EXPECT_FALSE(gui::child<QRadioButton>(&dialog, "site")->isVisible());
            click(&dialog, protocol == 0 ? "rs232" : protocol == 1 ? "rs485" : "tcpip");

            const bool tcp = protocol == 2;
            EXPECT_EQ(gui::child<QLabel>(&dialog, "portLabel")->text(), tcp ? "IP Address" : "Comm Port");
            EXPECT_EQ(gui::child<QLineEdit>(&dialog, "ipAddress")->isVisible(), tcp);
            EXPECT_EQ(gui::child<QComboBox>(&dialog, "portList")->isVisible(), !tcp);
            // False in one case only, model 1 on RS-232, where no meter id is asked for.
            const bool number = tcp || protocol == 1 || model != 1;
            EXPECT_EQ(gui::child<QLineEdit>(&dialog, "numberField")->isVisible(), number);
            if (number) {
                // One field serves two numbers. For model 2 it shows 502 as the server port over
                // TCP/IP and 3 as the meter id on a serial line.
                EXPECT_EQ(gui::child<QLabel>(&dialog, "numberLabel")->text(), tcp ? "Server Port" : "Meter ID");
                const ConnectionChoice g = given(model);
                EXPECT_EQ(gui::child<QLineEdit>(&dialog, "numberField")->text(),
                          QString::number(tcp ? g.serverPort : g.meterId));
            }
            // Speed and parity can be set for model 3 alone, and mean nothing over TCP/IP.
            EXPECT_EQ(gui::child<QPushButton>(&dialog, "serialSettingsButton")->isVisible(), model == 3 && !tcp);

            // With Direct chosen, the phone book's list and buttons are out of use.
            for (const char* name : {"connectToList", "addButton", "editButton", "deleteButton"})
                EXPECT_FALSE(gui::child<QWidget>(&dialog, name)->isEnabled()) << name;
            // Choosing the modem frees the list and Add. Edit and Delete are not checked here,
            // since they depend on a selected entry as well.
            click(&dialog, "modem");
            EXPECT_TRUE(gui::child<QWidget>(&dialog, "connectToList")->isEnabled());
            EXPECT_TRUE(gui::child<QWidget>(&dialog, "addButton")->isEnabled());
            click(&dialog, "direct");
            EXPECT_FALSE(gui::child<QWidget>(&dialog, "connectToList")->isEnabled());
        }
    }
}

// Accepts one dialog for each kind of connection and reads choice(), which holds what the caller
// would connect with.
TEST(ConnectDialog, CollectsTheChoiceForEachProtocol)
{
    ScriptedHost h;
    const QString file = freshSettings();
    {   // 2930 over TCP/IP: the number field is the server port, the meter id 1.
        CConnect dialog(given(2), file);
        dialog.show();
        click(&dialog, "tcpip");
        EXPECT_EQ(gui::child<QLineEdit>(&dialog, "ipAddress")->text(), QStringLiteral("192.168.0.100"));
        typeInto(gui::child<QLineEdit>(&dialog, "ipAddress"), QStringLiteral("127.0.0.1"));
        click(&dialog, "connectButton");
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.choice().protocol, 2);
        EXPECT_EQ(dialog.choice().ipAddress, 0x7F000001u);
        EXPECT_EQ(dialog.choice().serverPort, 502);
        EXPECT_EQ(dialog.choice().meterId, 1);
        EXPECT_FALSE(dialog.choice().modem);
    }
    {   // Changed server port; going through RS-232 and back keeps both numbers apart
        // (a first use: the last accepted entries would start at TCP/IP).
        CConnect dialog(given(2), freshSettings());
        dialog.show();
        // The dialog has opened on RS-232, so this 9 is a meter id; after the next click the same
        // field takes the server port.
        typeInto(gui::child<QLineEdit>(&dialog, "numberField"), QStringLiteral("9"));
        click(&dialog, "tcpip");
        typeInto(gui::child<QLineEdit>(&dialog, "numberField"), QStringLiteral("1502"));
        click(&dialog, "rs232");
        EXPECT_EQ(gui::child<QLineEdit>(&dialog, "numberField")->text(), QStringLiteral("9"));
        click(&dialog, "tcpip");
        EXPECT_EQ(gui::child<QLineEdit>(&dialog, "numberField")->text(), QStringLiteral("1502"));
        click(&dialog, "connectButton");
        EXPECT_EQ(dialog.choice().serverPort, 1502);
    }
    {   // 2930 on RS-485 with a typed meter id.
        // A new settings file, because the first block's accepted TCP/IP choice is now remembered
        // for the 2930 in the shared one.
        CConnect dialog(given(2), freshSettings());
        dialog.show();
        click(&dialog, "rs485");
        typeInto(gui::child<QLineEdit>(&dialog, "numberField"), QStringLiteral("12"));
        click(&dialog, "connectButton");
        EXPECT_EQ(dialog.choice().protocol, 1);
        EXPECT_EQ(dialog.choice().meterId, 12);
    }
    {   // 3640 on RS-232: no number field, the given meter id stays.
        // The shared file can be used here: what it remembers belongs to the 2930, so the 3640
        // still opens on RS-232.
        CConnect dialog(given(1), file);
        dialog.show();
        click(&dialog, "connectButton");
        EXPECT_EQ(dialog.choice().protocol, 0);
        EXPECT_EQ(dialog.choice().meterId, 7);
        // The port shown is the port used (COM1 when it can be opened, else "None").
        EXPECT_EQ(dialog.choice().portNumber, gui::child<QComboBox>(&dialog, "portList")->currentData().toInt());
    }
    EXPECT_TRUE(h.messages().isEmpty());
}

// Each refusal gives one message and leaves the dialog up, so the operator can correct the entry
// and connect from the same dialog.
TEST(ConnectDialog, RefusesBadAddressesAndPortsAndStaysOpen)
{
    ScriptedHost h;
    CConnect dialog(given(2), freshSettings());
    dialog.show();
    click(&dialog, "tcpip");
    // 300 does not fit in a byte, which each part of an IPv4 address has to.
    typeInto(gui::child<QLineEdit>(&dialog, "ipAddress"), QStringLiteral("300.1.1.1"));
    click(&dialog, "connectButton");
    EXPECT_TRUE(dialog.isVisible());
    typeInto(gui::child<QLineEdit>(&dialog, "ipAddress"), QStringLiteral("10.0.0.1"));
    // The address is now good, so the port is what gets refused: 70000 is above 65535, the highest
    // port number.
    typeInto(gui::child<QLineEdit>(&dialog, "numberField"), QStringLiteral("70000"));
    click(&dialog, "connectButton");
    EXPECT_TRUE(dialog.isVisible());
    // One message for the address and one for the port.
    ASSERT_EQ(h.messages().size(), 2);
    EXPECT_TRUE(h.messages()[1].contains(QStringLiteral("server port")));
    typeInto(gui::child<QLineEdit>(&dialog, "numberField"), QStringLiteral("5020"));
    click(&dialog, "connectButton");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.choice().serverPort, 5020);
}

// Writes a book with an entry that has no number, so that positions in the list and entry numbers
// in the book differ.
TEST(ConnectDialog, ModemDialsTheChosenEntryByItsNumber)
{
    ScriptedHost h;
    const QString file = freshSettings();
    testbook::writeBook(file, {{"North", "111"}, {"Empty", ""}, {"South", "333"}});
    {
        CConnect dialog(given(2), file);
        dialog.show();
        auto* list = gui::child<QComboBox>(&dialog, "connectToList");
        // "Empty" is left out because it has nothing to dial. "South" is thus at position 2 of the
        // list but is entry 3 of the book.
        EXPECT_EQ(items(list), (QStringList{"Not Selected", "North - 111", "South - 333"}));
        EXPECT_EQ(list->currentIndex(), 0);
        click(&dialog, "modem");
        // Looking the number up by list position would find the book's second entry, which has
        // none; the expected 333 proves that the entry's own number is used.
        choose(list, 2);
        click(&dialog, "connectButton");
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.choice().modem);
        EXPECT_EQ(dialog.choice().phone, QStringLiteral("333"));
    }
    {   // Modem, then Direct again: nothing is dialled.
        CConnect dialog(given(2), file);
        dialog.show();
        click(&dialog, "modem");
        choose(gui::child<QComboBox>(&dialog, "connectToList"), 1);
        // An entry is still picked in the list, but with Direct chosen neither the modem flag nor
        // the number may be passed on.
        click(&dialog, "direct");
        click(&dialog, "connectButton");
        EXPECT_FALSE(dialog.choice().modem);
        EXPECT_TRUE(dialog.choice().phone.isEmpty());
    }
    {   // A number edited into the file by hand never reaches the modem.
        // Writes to the settings file directly, past the check made in the phone dialog. Entry 1
        // is "North", the first in the list.
        SetString(BookSection(1), QStringLiteral("phone"), QStringLiteral("111;ATH"), file);
        // Built after the change, so that its list is read from the edited file.
        CConnect dialog(given(2), file);
        dialog.show();
        click(&dialog, "modem");
        choose(gui::child<QComboBox>(&dialog, "connectToList"), 1);
        click(&dialog, "connectButton");
        // The number is checked again on Connect; the dialog stays open and one message is shown.
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(h.messages().size(), 1);
        EXPECT_TRUE(h.messages()[0].contains(QStringLiteral("cannot be dialled")));
    }
}

// Works on one open connection dialog and looks at both its list and the settings file after each
// step, so a book that is changed in memory but not saved would be noticed.
TEST(ConnectDialog, BookAddEditDeleteThroughThePhoneDialog)
{
    ScriptedHost h;
    const QString file = freshSettings();
    CConnect dialog(given(2), file);
    dialog.show();
    auto* list = gui::child<QComboBox>(&dialog, "connectToList");
    EXPECT_EQ(items(list), QStringList{"Not Selected"});
    click(&dialog, "modem");
    // The list stands at "Not Selected", so there is nothing to edit.
    EXPECT_FALSE(gui::child<QWidget>(&dialog, "editButton")->isEnabled());

    // Sets the handler for the phone dialog and then clicks Add. The click returns only after that
    // dialog has closed, so the references to the arguments are still good when the handler runs.
    auto addSite = [&](const QString& site, const QString& phone) {
        gui::onNextModal([&](QDialog* phoneDlg) {
            EXPECT_EQ(phoneDlg->windowTitle(), QStringLiteral("Phone"));
            auto* ok = gui::child<QPushButton>(phoneDlg, "okButton");
            // OK needs a site name and comes on as soon as one is typed, before there is a number.
            EXPECT_FALSE(ok->isEnabled());
            QTest::keyClicks(gui::child<QLineEdit>(phoneDlg, "siteName"), site);
            EXPECT_TRUE(ok->isEnabled());
            QTest::keyClicks(gui::child<QLineEdit>(phoneDlg, "phoneNumber"), phone);
            ok->click();
        }, &dialog);
        click(&dialog, "addButton");
    };
    addSite(QStringLiteral("Plant"), QStringLiteral("5551234"));
    // The entry is in the file as soon as the phone dialog is accepted; Connect has not been
    // pressed.
    EXPECT_EQ(GetInteger(QStringLiteral("Connections\\Connection"), QStringLiteral("count"), 0, file), 1);
    EXPECT_EQ(GetString(BookSection(1), QStringLiteral("phone"), QString(), file), QStringLiteral("5551234"));
    // A new entry becomes the selected one, so Edit and Delete would act on it next.
    EXPECT_EQ(list->currentText(), QStringLiteral("Plant - 5551234"));

    addSite(QStringLiteral("Weir"), QStringLiteral("5559876"));
    EXPECT_EQ(items(list), (QStringList{"Not Selected", "Plant - 5551234", "Weir - 5559876"}));
    EXPECT_EQ(list->currentIndex(), 2);

    // Edit the selected (second) entry; the selection stays on it.
    gui::onNextModal([&](QDialog* phoneDlg) {
        auto* phone = gui::child<QLineEdit>(phoneDlg, "phoneNumber");
        EXPECT_EQ(phone->text(), QStringLiteral("5559876"));
        // A comma is accepted in a number; modems take it as a pause, here after the 9.
        typeInto(phone, QStringLiteral("9,5550000"));
        gui::child<QPushButton>(phoneDlg, "okButton")->click();
    }, &dialog);
    click(&dialog, "editButton");
    EXPECT_EQ(list->currentText(), QStringLiteral("Weir - 9,5550000"));

    // A number with other characters is refused; the dialog stays up until cancelled.
    gui::onNextModal([&](QDialog* phoneDlg) {
        // A hyphen is enough for the number to be refused.
        typeInto(gui::child<QLineEdit>(phoneDlg, "phoneNumber"), QStringLiteral("555-0000"));
        gui::child<QPushButton>(phoneDlg, "okButton")->click();
        EXPECT_TRUE(phoneDlg->isVisible());
        // The handler has to close the dialog itself, as the click on Edit below does not return
        // while it is open.
        gui::child<QPushButton>(phoneDlg, "cancelButton")->click();
    }, &dialog);
    click(&dialog, "editButton");
    EXPECT_EQ(h.messages().size(), 1);
    // The refused number was cancelled, so the file still has the one from the edit before.
    EXPECT_EQ(GetString(BookSection(2), QStringLiteral("phone"), QString(), file), QStringLiteral("9,5550000"));

    // The first entry can be deleted.
    choose(list, 1);
    // Removes "Plant"; "Weir" becomes entry 1, the selection falls back to "Not Selected" and the
    // count goes from 2 to 1.
    click(&dialog, "deleteButton");
    EXPECT_EQ(items(list), (QStringList{"Not Selected", "Weir - 9,5550000"}));
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(GetInteger(QStringLiteral("Connections\\Connection"), QStringLiteral("count"), 0, file), 1);
}

// Deletes an entry that comes after the unlisted "Empty", where the list position and the book's
// entry number are one apart.
TEST(ConnectDialog, DeleteAfterAnUnlistedEntryRemovesTheChosenOne)
{
    ScriptedHost h;
    const QString file = freshSettings();
    testbook::writeBook(file, {{"North", "111"}, {"Empty", ""}, {"South", "333"}, {"West", "444"}});
    CConnect dialog(given(2), file);
    dialog.show();
    click(&dialog, "modem");
    auto* list = gui::child<QComboBox>(&dialog, "connectToList");
    choose(list, 2);  // "South", entry 3
    click(&dialog, "deleteButton");
    EXPECT_EQ(items(list), (QStringList{"Not Selected", "North - 111", "West - 444"}));
    // Deleting by list position would have removed "Empty", entry 2. It is still there, and "West"
    // has moved up from entry 4 to 3.
    EXPECT_EQ(ConnectionBook(file).entry(2).name, QStringLiteral("Empty"));
    EXPECT_EQ(ConnectionBook(file).entry(3).name, QStringLiteral("West"));
}

// Uses model 3, the one that shows the serial settings button, with a settings file that has
// nothing remembered.
TEST(ConnectDialog, SerialSettingsStartAt9600NoParityAndComeBack)
{
    ScriptedHost h;
    CConnect dialog(given(3), freshSettings());
    dialog.show();
    // The nested dialog opens during the click on the settings button, so its handler is set
    // first.
    gui::onNextModal([&](QDialog* serial) {
        EXPECT_EQ(serial->windowTitle(), QStringLiteral("Serial Settings"));
        EXPECT_TRUE(gui::child<QRadioButton>(serial, "baud0")->isChecked());
        EXPECT_TRUE(gui::child<QRadioButton>(serial, "parity0")->isChecked());
        EXPECT_EQ(gui::child<QRadioButton>(serial, "baud2")->text(), QStringLiteral("  38400"));
        gui::child<QRadioButton>(serial, "baud2")->click();
        gui::child<QRadioButton>(serial, "parity2")->click();
        gui::child<QPushButton>(serial, "okButton")->click();
    }, &dialog);
    click(&dialog, "serialSettingsButton");
    click(&dialog, "connectButton");
    // The choice holds the number in the button's name and not the speed: "baud2", labelled 38400,
    // gives 2.
    EXPECT_EQ(dialog.choice().baudIndex, 2);
    EXPECT_EQ(dialog.choice().parityIndex, 2);
}

// Goes through CConnect::run(), which opens the dialog itself and returns when it closes.
TEST(ConnectDialog, HelpAndCancel)
{
    ScriptedHost h;
    ConnectionChoice choice = given(2);
    gui::onNextModal([&](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Connection Dialog"));
        gui::child<QPushButton>(dialog, "helpButton")->click();
        // Help leaves the dialog open, so Cancel is still needed for run() to return, and it makes
        // the result false.
        gui::child<QPushButton>(dialog, "cancelButton")->click();
    });
    EXPECT_FALSE(CConnect::run(choice, nullptr));
    EXPECT_EQ(h.helpTopics(), QStringList{"connect"});
}

// Uses a pseudo-terminal as a port that can be opened, so the test needs no serial hardware.
TEST(ConnectDialog, PortListOffersOpenablePortsAndSelectsTheGivenOne)
{
    ScriptedHost h;
    PtyPair pty;
    ASSERT_TRUE(pty.ok()) << pty.error().toStdString();
    // Makes one end of the pair COM5 for this process; it has to be set before the dialog builds
    // its list of ports.
    qputenv("PELION_COM5", pty.endA().toLocal8Bit());
    ConnectionChoice g = given(2);
    g.portNumber = 5;
    {
        CConnect dialog(g, freshSettings());
        dialog.show();
        auto* ports = gui::child<QComboBox>(&dialog, "portList");
        EXPECT_EQ(ports->itemText(0), QStringLiteral("None"));
        // The port number is kept as the item's data, and that is what the choice takes: "None"
        // gives 0.
        EXPECT_EQ(ports->itemData(0).toInt(), 0);
        EXPECT_EQ(ports->currentText(), QStringLiteral("COM5"));
        choose(ports, 0);
        click(&dialog, "connectButton");
        EXPECT_EQ(dialog.choice().portNumber, 0);
    }
    {
        // A settings file of its own, as the first block was accepted with "None" and would
        // otherwise have that remembered.
        CConnect dialog(g, freshSettings());
        dialog.show();
        click(&dialog, "connectButton");
        EXPECT_EQ(dialog.choice().portNumber, 5);
    }
    // The environment belongs to the process, so tests that run later in it would still find a
    // COM5.
    qunsetenv("PELION_COM5");
}

// Each family's last accepted entries come back the next time, apart from
// the other families'; a first use shows meter id 1.
TEST(ConnectDialog, RemembersTheLastEntriesPerFamily)
{
    ScriptedHost h;
    // One file for all the blocks below: the first three accept an entry for each family, the last
    // three look for them again.
    const QString file = freshSettings();
    ConnectionChoice fresh = given(2);
    fresh.meterId = 0;   // a meter object that never connected
    {
        CConnect dialog(fresh, file);
        dialog.show();
        // The 0 of an object that never connected is not shown; the field starts at 1, an id that
        // can be used.
        EXPECT_EQ(gui::child<QLineEdit>(&dialog, "numberField")->text(), QStringLiteral("1"));
        click(&dialog, "rs485");
        typeInto(gui::child<QLineEdit>(&dialog, "numberField"), QStringLiteral("42"));
        click(&dialog, "connectButton");
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    {   // 2930+: TCP/IP with its own address and port, and serial settings.
        ConnectionChoice plus = given(3);
        // Without this the id of 3 from given() would be shown in place of the first-use 1 that is
        // checked below.
        plus.meterId = 0;
        CConnect dialog(plus, file);
        dialog.show();
        EXPECT_TRUE(gui::child<QRadioButton>(&dialog, "rs232")->isChecked()) << "the 2930's entries are not the 2930+'s";
        EXPECT_EQ(gui::child<QLineEdit>(&dialog, "numberField")->text(), QStringLiteral("1"));
        gui::onNextModal([](QDialog* d) {
            gui::child<QRadioButton>(d, "baud2")->click();
            gui::child<QRadioButton>(d, "parity2")->click();
            gui::child<QPushButton>(d, "okButton")->click();
        });
        // Done before TCP/IP is chosen, because the button is hidden there. The settings must be
        // remembered although the dialog is accepted with TCP/IP.
        click(&dialog, "serialSettingsButton");
        click(&dialog, "tcpip");
        typeInto(gui::child<QLineEdit>(&dialog, "ipAddress"), QStringLiteral("10.9.8.7"));
        typeInto(gui::child<QLineEdit>(&dialog, "numberField"), QStringLiteral("1502"));
        click(&dialog, "connectButton");
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    {   // 3640 on RS-232 (no number field): only the protocol and port.
        CConnect dialog(given(1), file);
        dialog.show();
        click(&dialog, "tcpip");
        typeInto(gui::child<QLineEdit>(&dialog, "ipAddress"), QStringLiteral("172.16.0.5"));
        click(&dialog, "connectButton");
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }

    {   // Back come the 2930's.
        // The object passed in still has meter id 0 and the 2930+ and 3640 have been accepted
        // since, so 42 can come only from the 2930's own remembered entries.
        CConnect dialog(fresh, file);
        dialog.show();
        EXPECT_TRUE(gui::child<QRadioButton>(&dialog, "rs485")->isChecked());
        EXPECT_EQ(gui::child<QLineEdit>(&dialog, "numberField")->text(), QStringLiteral("42"));
        click(&dialog, "connectButton");
        EXPECT_EQ(dialog.choice().protocol, 1);
        EXPECT_EQ(dialog.choice().meterId, 42);
    }
    {   // The 2930+'s, with its serial settings.
        CConnect dialog(given(3), file);
        dialog.show();
        EXPECT_TRUE(gui::child<QRadioButton>(&dialog, "tcpip")->isChecked());
        EXPECT_EQ(gui::child<QLineEdit>(&dialog, "ipAddress")->text(), QStringLiteral("10.9.8.7"));
        EXPECT_EQ(gui::child<QLineEdit>(&dialog, "numberField")->text(), QStringLiteral("1502"));
        // Back to a serial line, where the settings button can be clicked.
        click(&dialog, "rs232");
        gui::onNextModal([](QDialog* d) {
            EXPECT_TRUE(gui::child<QRadioButton>(d, "baud2")->isChecked());
            EXPECT_TRUE(gui::child<QRadioButton>(d, "parity2")->isChecked());
            // Cancelled, as is the connection dialog after it; this block only looks at what was
            // remembered.
            gui::child<QPushButton>(d, "cancelButton")->click();
        });
        click(&dialog, "serialSettingsButton");
        click(&dialog, "cancelButton");
    }
    {   // The 3640's.
        CConnect dialog(given(1), file);
        dialog.show();
        EXPECT_TRUE(gui::child<QRadioButton>(&dialog, "tcpip")->isChecked());
        EXPECT_EQ(gui::child<QLineEdit>(&dialog, "ipAddress")->text(), QStringLiteral("172.16.0.5"));
        // Nobody typed this port: the 3640's given 10001 was accepted as it stood and comes back
        // with the address.
        EXPECT_EQ(gui::child<QLineEdit>(&dialog, "numberField")->text(), QStringLiteral("10001"));
    }
    EXPECT_TRUE(h.messages().isEmpty()) << h.messages().join("|").toStdString();
}

// An id no line can address is refused in the dialog, which stays open with
// everything typed; nothing is remembered until it is accepted.
TEST(ConnectDialog, AMeterIdOutsideTheBusKeepsTheDialogOpenWithItsEntries)
{
    ScriptedHost h;
    const QString file = freshSettings();
    CConnect dialog(given(2), file);
    dialog.show();
    click(&dialog, "rs485");
    // 0 and 248 lie just outside the range of 1 to 247, and -3 has to reach the check with its
    // sign.
    for (const char* bad : {"0", "248", "-3"}) {
        SCOPED_TRACE(bad);
        // The host collects messages, so without this the second round would see two.
        h.clear();
        typeInto(gui::child<QLineEdit>(&dialog, "numberField"), QString::fromLatin1(bad));
        click(&dialog, "connectButton");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(h.messages(), QStringList{QStringLiteral("Meter address %1 is not valid.\n\nUse a meter address from 1 to 247.")
                                                .arg(QString::fromLatin1(bad))});
        // The refused text stays as typed, to be corrected, and the protocol does not fall back.
        EXPECT_TRUE(gui::child<QRadioButton>(&dialog, "rs485")->isChecked());
        EXPECT_EQ(gui::child<QLineEdit>(&dialog, "numberField")->text(), QString::fromLatin1(bad));
    }
    // -1 is the default given to the call, so getting it back means that the three refused
    // attempts wrote no protocol for this family.
    EXPECT_EQ(GetInteger(CConnect::memoryGroup(2), QStringLiteral("protocol"), -1, file), -1);
    // The highest id allowed, accepted in the same dialog after the refusals, and written to the
    // file at that moment.
    typeInto(gui::child<QLineEdit>(&dialog, "numberField"), QStringLiteral("247"));
    click(&dialog, "connectButton");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.choice().meterId, 247);
    EXPECT_EQ(GetInteger(CConnect::memoryGroup(2), QStringLiteral("meterId"), -1, file), 247);
}
