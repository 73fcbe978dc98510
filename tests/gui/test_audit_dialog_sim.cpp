// A group sent from an editing dialog leaves its audit record, with the
// label the operator changed, against pelion-sim over loopback TCP.
#include "dialog_test_helpers.h"

#include "dialogs/sys_par_dialog.h"
#include "params/audit_log.h"

#include <gtest/gtest.h>

using namespace dlgtest;

// Connects a meter object to a simulator process, changes a field through the dialog's own
// controls and sends it, then reads the record back from the log in the meter's start folder.
TEST(AuditDialogSim, TheSystemDialogsSendIsRecordedWithTheChangedField)
{
    ScriptedHost host;
    Meter m(ModelCode::M2930);
    SimProcess sim;
    ASSERT_TRUE(connectToSim(m, sim, host, QStringLiteral("2930")));
    ASSERT_TRUE(m->ReceiveAll());
    m->ResumeMeter();
    // Taken before the click, because the send replaces the value in the meter object and the
    // record's "before" text is checked against this one.
    const int compound = m.sys().PipeOC;

    CSysPar sys(m.get());
    ASSERT_TRUE(sys.opened());
    click(&sys, "compound");
    click(&sys, "sendButton");
    ASSERT_NE(m.sys().PipeOC, compound);

    const AuditLogContents log = ReadAuditLog(m.start + "/audit.log");
    ASSERT_TRUE(log.readable);
    ASSERT_EQ(log.records.size(), 1);
    const AuditRecord& r = log.records[0];
    EXPECT_EQ(r.operation.toStdString(), "Send System parameters");
    EXPECT_EQ(r.result.toStdString(), "ok");
    EXPECT_EQ(r.link, QStringLiteral("TCP 127.0.0.1:%1").arg(sim.port()));
    // One toggled field must give one change, though the command sends the whole group; on failure
    // the changes found are printed.
    ASSERT_EQ(r.changes.size(), 1) << AuditChangesText(r).toStdString();
    EXPECT_EQ(r.changes[0].label.toStdString(), "System.PipeCompound");
    EXPECT_EQ(r.changes[0].before, QString::number(compound));
    EXPECT_EQ(r.changes[0].after, QString::number(m.sys().PipeOC));
}
