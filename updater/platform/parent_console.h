// Where a person who started the program from a console reads its messages.
#pragma once

namespace platform {

// Points standard error at the console of the process that started us when
// it has no other place: a windowed Windows program gets no console of its own,
// and without a parent console its messages are dropped. Elsewhere standard
// error is already the terminal's or the caller's.
void UseParentConsole();

}  // namespace platform
