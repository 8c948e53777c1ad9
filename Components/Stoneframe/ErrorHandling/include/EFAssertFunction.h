#pragma once
// The assertion hook: returns 1 and does nothing else.

int EFAssertFunction(int, char*, int*);
