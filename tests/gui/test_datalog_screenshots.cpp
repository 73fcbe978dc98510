// Screenshots of the datalog dialogs for docs/, taken from a real X server
// (screen_capture.h). Skipped in ordinary runs.
#include "gui_helpers.h"
#include "screen_capture.h"

#include "base/file_utils.h"
#include "common/fake_log_meter.h"
#include "common/scripted_host.h"
#include "common/test_env.h"
#include "datalog/bin_record.h"
#include "datalog/data_set.h"
#include "datalog/datalog_coll_dialog.h"
#include "datalog/datalog_par_dialog.h"
#include "datalog/translate_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

using shots::capture;

// Fills a fake meter with 20000 main-log records and shows the setup, retrieval, extraction and
// translation dialogs in turn, saving a picture of each. Every dialog lives in its own block, so
// it is destroyed before the next one opens. The start folder is set first, and the translation
// step writes its own input file there. Without a screenshot run the test skips before it creates
// anything.
TEST(DatalogScreenshots, TheFourDialogs)
{
    if (!shots::wanted())
        GTEST_SKIP() << "set PELION_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";
    ScriptedHost host;
    const QString start = testenv::freshDir(QStringLiteral("start"));
    setStartFolder(start);
    QDir().mkpath(DataRoot());
    FakeLogMeter meter;
    meter.configure(LogFile::Main, false, 0x3, 0x3, 900);
    meter.fill(LogFile::Main, 20000, QDateTime(QDate(2024, 3, 15), QTime(6, 0)).toSecsSinceEpoch());

    {
        CDatalogPar setup(meter, nullptr);
        setup.show();
        capture(&setup, QStringLiteral("datalog_setup.png"));
    }
    {
        CDatalogColl coll(meter, nullptr);
        coll.show();
        gui::child<QPushButton>(&coll, "directoryButton")->click();
        gui::child<QSpinBox>(&coll, "blocksSpin")->setValue(3);
        capture(&coll, QStringLiteral("datalog_retrieve.png"));
    }
    {
        CDatalogExtract extract(nullptr);
        extract.setPresets(true, 0x3 | 0x3FF << 5, 0x7F);
        extract.show();
        capture(&extract, QStringLiteral("datalog_extraction.png"));
    }
    {
        const QString bin = start + QStringLiteral("/plant.bin");
        QByteArray bytes(1440 * BinRecordBytes, '\0');
        for (int r = 0; r < 1440; ++r) {
            // Each record starts with the date and then the time, low byte first. Year 24, month 3
            // and day 15 give the bytes 18 00 03 0F in hex. Record 754 gets hour 12 in byte 5 and
            // minute 34 in byte 6. The remaining bytes keep their zero fill.
            qToLittleEndian(uint32_t(24) | 3u << 16 | 15u << 24, bytes.data() + r * BinRecordBytes);
            qToLittleEndian(uint32_t(r / 60) << 8 | uint32_t(r % 60) << 16, bytes.data() + r * BinRecordBytes + 4);
        }
        QFile f(bin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        CTranslate translate(nullptr);
        translate.show();
        host.queueOpenFile(bin);
        gui::child<QPushButton>(&translate, "inputButton")->click();
        // The handler has to be in place before "beginButton" is clicked, because that click does
        // not return while the modal dialog is open.
        gui::onNextModal([](QDialog* x) {
            gui::child<QCheckBox>(x, "section1Box")->click();
            gui::child<QCheckBox>(x, "variable0Box")->click();
            gui::child<QPushButton>(x, "okButton")->click();
        }, &translate);
        gui::child<QPushButton>(&translate, "beginButton")->click();
        capture(&translate, QStringLiteral("datalog_translate.png"));
    }
}
