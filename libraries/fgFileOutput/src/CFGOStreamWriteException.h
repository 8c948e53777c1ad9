#pragma once

// Thrown by the writing step when the output file refuses a write; it never leaves the writer
// library.
class CFGOStreamWriteException {};
