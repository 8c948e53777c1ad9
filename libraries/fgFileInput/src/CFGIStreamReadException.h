#pragma once

// Thrown by the reading step when the model file ends early or cannot be read; it never leaves
// the reader library.
class CFGIStreamReadException {};
