#pragma once

namespace Pendara {

// The QML engine runs the program's scripts in its interpreter, not through its just-in-time
// compiler. The scripts are bindings and handlers run a few times each; the compiler would
// translate each one to machine code on its third call, which happens in the very frames that
// make a page or meet the first burst of messages, and every translation changes the
// protection of pages of memory, which stops every processor that runs one of the program's
// threads for a TLB flush. A choice already made in the environment (QV4_FORCE_INTERPRETER or
// QV4_JIT_CALL_THRESHOLD) is kept. Call before the QML engine exists.
void useQmlInterpreter();

} // namespace Pendara
