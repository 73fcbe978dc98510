#pragma once
// The GUI platform asks for the runtime folder although nothing of ours
// uses it; on a plain machine without a session its warning is only noise
// on every start. This drops exactly that warning; every other message
// goes on to the handler that was installed before.
void InstallMessageFilter();
