// The main window's side of the fax commands: which dialog a tool command reaches, and the
// bound-server list as the bound-device message shows it.

#include "client/app/ui/FrameCommandHost.h"
#include "client/app/AdminDialogFactory.h"
#include "client/app/commands/FaxCommandIds.h"
#include "tests/support/GuiTest.h"

#include <gtest/gtest.h>

namespace {

class RecordingAdmin : public IAdminDialogFactory
{
public:
    bool RunAdminDialog(UINT commandId) override
    {
        commands.push_back(commandId);
        return true;
    }
    std::vector<UINT> commands;
};

TEST(FrameCommandHost, ToolCommandsReachTheirDialogs)
{
    TestApplication();
    RecordingAdmin admin;
    std::vector<UINT> tools;
    CFrameCommandHost::Services services;
    services.admin = &admin;
    services.toolDialog = [&](UINT id) {
        tools.push_back(id);
        return true;
    };
    CFrameCommandHost host(services);
    using namespace FaxCommandIds;
    for (UINT id : {ID_CHANGE_PASSWORD, ID_AUTO_EXPORT, ID_OCR_OPTIONS, ID_PROGRAM_OPTIONS})
        host.RunToolDialog(id);
    // Change Password is the administration console's dialog; the rest are the application's.
    EXPECT_EQ(admin.commands, std::vector<UINT>{ID_CHANGE_PASSWORD});
    EXPECT_EQ(tools, (std::vector<UINT>{ID_AUTO_EXPORT, ID_OCR_OPTIONS, ID_PROGRAM_OPTIONS}));
}

TEST(FrameCommandHost, UnconnectedBoundServersOneALine)
{
    const struct
    {
        QStringList down;
        QString shown;
    } cases[] = {
        {{}, QString()},
        {{QString()}, QString()},
        {{u"10.0.0.7"_qs}, u"10.0.0.7"_qs},
        {{u"10.0.0.7"_qs, QString(), u"10.0.0.9"_qs}, u"10.0.0.7\r\n10.0.0.9"_qs},
    };
    for (const auto &c : cases) {
        CFrameCommandHost::Services services;
        services.unconnectedServers = [&] { return c.down; };
        EXPECT_EQ(CFrameCommandHost(services).UnconnectedBoundServers(), c.shown)
            << c.down.join(u',').toStdString();
    }
    // No bound-server source: nothing is away.
    EXPECT_EQ(CFrameCommandHost({}).UnconnectedBoundServers(), QString());
}

} // namespace
