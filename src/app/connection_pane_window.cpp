/*
 * Sets up a sunken, plain-text status label and fills it, text and tooltip alike, from the
 * application's current state.
 */
#include "app/connection_pane_window.h"

#include "app/app_controller.h"
#include "link/comm_center.h"
#include "meter/connection_text.h"

CConnectionPane::CConnectionPane(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("connectionPane"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setTextFormat(Qt::PlainText);
    setMargin(1);
}

void CConnectionPane::refresh(const CPelion32App& app)
{
    // Without a comm center there is nothing to ask, so the text is made from fixed "no
    // connection" arguments.
    const QString text = app.commCenter() ? ConnectionPaneText(app.meter(), *app.commCenter(), app.settingsFile())
                                          : ConnectionPaneText(0, false, nullptr, 0);
    setText(text);
    setToolTip(text);
}
