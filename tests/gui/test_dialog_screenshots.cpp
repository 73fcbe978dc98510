// Screenshots of the parameter editing dialogs for docs/, from a real X
// server (tools/screenshots.sh runs this under xvfb-run with PELION_SHOT_DIR
// set). Skipped in ordinary runs.
#include "dialog_test_helpers.h"
#include "screen_capture.h"

#include "base/inistore.h"
#include "dialogs/ana_out_par_dialog.h"
#include "dialogs/custom_dialog.h"
#include "dialogs/identity_dialog.h"
#include "dialogs/level_par_dialog.h"
#include "dialogs/path_par_dialog.h"
#include "dialogs/plus_par_dialog.h"
#include "dialogs/relay_para_dialog.h"
#include "dialogs/sect_par_dialog.h"
#include "dialogs/set_clock_dialog.h"
#include "dialogs/sys_par_dialog.h"
#include "dialogs/vol_set_dialog.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace dlgtest;

namespace {

// Builds one meter with presentable values and takes a picture of each parameter dialog opened on
// it. The unit list and transducer list are written to the meter's files first, then the parameter
// sets are changed by reading a copy, editing it and storing it back. Each dialog is a local in
// its own braces, so it is shown, captured, closed and destroyed before the next is built.
void shoot(QDialog& d, const char* name)
{
    d.show();
    shots::capture(&d, QString::fromLatin1(name));
    d.close();
}

}  // namespace

TEST(Screenshots, ParameterEditingDialogs)
{
    if (!shots::wanted())
        GTEST_SKIP() << "set PELION_SHOT_DIR and run under xvfb-run with QT_QPA_PLATFORM=xcb";
    ScriptedHost host;
    Meter m(ModelCode::M2930Plus);
    QFile lists(m.scaling());
    ASSERT_TRUE(lists.open(QIODevice::WriteOnly));
    lists.write("[English\\Flows]\r\ncount=2\r\n"
                "[English\\Flow-1]\r\nlbl=CFS\r\nval=448.83\r\nvolcnt=2\r\nvlbl-1=ft^3\r\nvval-1=7.4805\r\n"
                "vlbl-2=Acre-ft\r\nvval-2=325851\r\n"
                "[English\\Flow-2]\r\nlbl=GPM\r\nval=1\r\nvolcnt=1\r\nvlbl-1=gal\r\nvval-1=1\r\n");
    // Closing flushes the text, so the dialogs built later find the complete list on disk.
    lists.close();
    SetInteger("Transducers\\Models", "count", 1, m.transducers());
    SetString("Transducers\\Ducer-1", "Model", "W1000", m.transducers());
    SetFloat("Transducers\\Ducer-1", "Freq", 1000000.0f, m.transducers());
    SetFloat("Transducers\\Ducer-1", "Sigdy", 0.000006f, m.transducers());
    MeterInfo codes = m.info();
    codes.OutputTypeCode = 2;   // as a received set derives them
    codes.ClockCode = 0;
    m.setInfo(codes);
    SystemParams sys = m.sys();
    sys.PipeOC = 1;
    // Both scalings match entries of the list written above: 448.83 is the value of CFS, and
    // 325851 is that of Acre-ft, the second volume unit under CFS. Change them together with the
    // list.
    sys.FlowScaling = 448.83f;
    sys.VolScaling = 325851.0f;
    m.setSys(sys);
    // The info is read afresh here instead of reusing the earlier copy, so that storing it does
    // not undo anything changed since then.
    MeterInfo info = m.info();
    info.Derived[0] = info.Derived[1] = -1;
    info.SectionCount = 2;
    info.Firmware = 4.05f;
    m.setInfo(info);
    PathParams p = m.path(0);
    // Same frequency as the one transducer entered in the list above.
    p.Freq = 1000000.0f;
    m.setPath(0, p);
    RelayParams r = m.relay(0);
    r.Type = 1;
    r.Threshold = 25.0f;
    m.setRelay(0, r);

    { CSysPar d(m.get()); shoot(d, "system_parameters_dialog.png"); }
    { CCustomDlg d(CCustomDlg::EditFlow, m.scaling(), 0, 1, 0, 0); shoot(d, "custom_scale_dialog.png"); }
    { CSectPar d(m.get()); shoot(d, "section_parameters_dialog.png"); }
    { CPathPar d(m.get(), 0xFF); shoot(d, "path_dialog.png"); }
    { CLevelPar d(m.get(), 0b101); shoot(d, "level_dialog.png"); }
    { CAnaOutPar d(m.get()); shoot(d, "analog_output_dialog.png"); }
    { CRelayPara d(m.get()); shoot(d, "relay_dialog.png"); }
    { CIdentity d(m.get()); shoot(d, "identity_dialog.png"); }
    { CPlusPar d(m.get()); shoot(d, "plus_dialog.png"); }
    { CSetClock d(m.get(), QDateTime(QDate(2024, 3, 15), QTime(13, 5, 0))); shoot(d, "clock_dialog.png"); }
    { CVolSet d(m.get()); shoot(d, "volume_dialog.png"); }
}
