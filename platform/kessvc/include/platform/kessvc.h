#pragma once
// The maker's services library: process initialisation and termination, the folder of the maker's
// machine-wide ini files, queued texts, message files, threads, events, mutexes, reader/writer
// locks, semaphores and a keyed byte cipher. Results are 32-bit ints, as the callers expect them.
#include <cstdint>
#include <map>
#include <string>

namespace platform::kessvc {

// Keys of the item list that servicesProcessInitialize takes; key 0 ends the list.
enum ItemKey : int32_t {
  itemEnd = 0,
  itemProduct = 1,         // product name
  itemLogName = 2,         // name of the services log
  itemProgramsFolder = 4,  // folder of the installed programs
  itemIniFile = 9,         // path of the services ini file
};

struct Item {
  int32_t key;
  const char* value;
};

// Results of servicesProcessInitialize.
enum Result : int32_t {
  ok = 0,
  badItemList = 1,       // null list, a null value, or product or ini file missing
  alreadyStarted = 2,    // started again with other items
};

// Starts the services layer for this process. Starting again with the same product and ini file
// counts one more start; each start needs its servicesProcessTerminate. A start queues one text
// ("Services started.") on the calling thread's message set (kesThreadGetMessageSet).
int32_t servicesProcessInitialize(const Item* items);
// The same with the items as key, text pairs ended by the key 0:
// servicesProcessInitialize(1, "", 2, "", 4, folder, 9, ini, 0).
int32_t servicesProcessInitialize(int32_t key, ...);
// Ends one start; flags must be 0. Returns 0, or 1 when the layer was not started.
int32_t servicesProcessTerminate(int32_t flags);
bool servicesStarted();
// The value of an item given to the running start; empty when not started or not given.
std::string serviceItem(ItemKey key);

// The folder that plays the Windows folder, where the maker's ini file lives, without a trailing
// "/": $FIELDGATE_WINDOWS_DIR, else the sibling folder "windows" of this library's folder.
std::string windowsFolder();

// Tests: the next servicesProcessInitialize fails with code (nonzero) without starting.
void injectInitializeFailure(int32_t code);

// ---- Message sets -------------------------------------------------------------------------------
// A message set is a queue of texts behind a 32-bit handle (0 is none). Each thread has one of its
// own for the texts the library queues for it; a message file gives a set of numbered texts.
//
// Message file: the line "KESMSG 1", then "LENGTH <n> CRC <8 hex digits>" where n and the CRC-32
// cover every byte after that line, then one line per message, "<number><TAB><text>", in which
// the text uses the escapes \n, \r, \t and \\. In a text, %1 to %99 stand for the arguments
// of the request in the order they were pushed, %% for a percent sign; a placeholder without an
// argument stays as written, arguments without a placeholder are left out. Arguments are written
// by their tag: 101 signed decimal, 102 unsigned decimal, 107 lowercase hexadecimal, 103 as
// printf's %g, 105 the text (a null text as nothing).
enum PushTag : int32_t {
  tagLong = 101,
  tagUnsigned = 102,
  tagDouble = 103,
  tagText = 105,
  tagEnd = 106,
  tagHex = 107,
};

// Status of a message set.
enum SetStatus : int32_t {
  setOk = 0,
  setReadError = 2,    // the file was opened but reading it failed, or a line is malformed
  setNotOpened = 3,
  setNoVersion = 4,
  setEmpty = 5,
  setBadCheck = 6,     // length or CRC-32 do not match
  setNoMemory = -1,
};

int32_t kesThreadGetMessageSet(int32_t flags);
int32_t kesMessageSetCount(int32_t set);
// The oldest queued text in a buffer of malloc (the caller frees it); null when none.
char* kesMessageSetPopNLS(int32_t set);
// A set over the message file at path; 0 for a null path. A file that cannot be used still
// gives a set, whose status says why.
int32_t kesMessageSetCreateNLS(const char* path);
int32_t kesMessageSetDestroy(int32_t set);
int32_t kesMessageSetGetStatus(int32_t set);
// Adds arguments (tag, value pairs ended by 106) to the request for one message number and queues
// its text, formatted with the arguments pushed so far; the pushes of one request replace its
// queued text, and the request ends when its text is popped. 1 when a text is queued, 0 when the
// set is unusable (see the status) or has no such message. A push for another message number
// starts a new request.
int32_t kesMessageSetPush(int32_t set, uint32_t messageNumber, ...);

// Writes a message file of these texts (tools and tests); false when it cannot be written.
bool writeMessageFile(const std::string& path, const std::map<uint32_t, std::string>& messages);

// ---- Threads ------------------------------------------------------------------------------------
struct KesThread;
using KesThreadEntry = int32_t (*)(void* argument);
// kesThreadCreate(entry, argument, &handle, 8, 0) starts a detached thread, (..., &handle, 0) one
// to be joined. 0 on success.
int32_t kesThreadCreate(KesThreadEntry entry, void* argument, KesThread** handle, ...);
// The system's id of the thread (as gettid gives it).
uint32_t kesThreadId(KesThread* handle);
// Waits until the thread has ended; its entry's result in *result. Not for detached threads.
int32_t kesThreadJoin(KesThread* handle, int32_t* result);
int32_t kesThreadDestroy(KesThread* handle);
// Priority -2 (lowest) to 2 (highest) as a nice value; -3 when the system does not allow it.
int32_t kesThreadAdjustPriority(KesThread* handle, int32_t priority);

// ---- Events ------------------------------------------------------------------------------------
enum : int32_t { kesTimedOut = -5 };
struct KesEvent;
int32_t kesEventCreate(KesEvent** handle, int32_t manualReset, int32_t initiallySignalled, int32_t flags);
int32_t kesEventDestroy(KesEvent* handle);
int32_t kesEventWait(KesEvent* handle);
// 0 signalled, kesTimedOut when ms passed first.
int32_t kesEventTimedWait(KesEvent* handle, uint32_t ms);
int32_t kesEventSignal(KesEvent* handle);
// Wakes the threads waiting now (a manual-reset event) or one of them, and leaves it reset.
int32_t kesEventPulse(KesEvent* handle);
int32_t kesEventReset(KesEvent* handle);

// ---- Mutexes ------------------------------------------------------------------------------------
// kesMutexCreate(&handle, 6, 0) makes the default kind, which its holder may lock again;
// kesMutexCreate(&handle, 0) a plain one, which refuses to be locked again by its holder (negative
// result). Locks work before servicesProcessInitialize. Negative results are -errno.
struct KesMutex;
int32_t kesMutexCreate(KesMutex** handle, ...);
int32_t kesMutexDestroy(KesMutex* handle);
int32_t kesMutexLock_(KesMutex* handle, const char* file, int32_t line);
// 0 when taken, positive when another thread holds it.
int32_t kesMutexTryLock_(KesMutex* handle, const char* file, int32_t line);
int32_t kesMutexUnlock_(KesMutex* handle, const char* file, int32_t line);

// ---- Reader/writer locks ----------------------------------------------------------------------
// 0 granted, positive not granted (the try forms), negative failed.
struct KesRWLock;
int32_t kesRWLockCreate(KesRWLock** handle, int32_t flags);
int32_t kesRWLockDestroy(KesRWLock* handle);
int32_t kesRWLockReadLock(KesRWLock* handle);
int32_t kesRWLockTryReadLock(KesRWLock* handle);
int32_t kesRWLockWriteLock(KesRWLock* handle);
int32_t kesRWLockTryWriteLock(KesRWLock* handle);
int32_t kesRWLockUnlock(KesRWLock* handle);

// ---- Semaphores ---------------------------------------------------------------------------------
// Counting semaphores without a maximum. 0 done, else failed or not taken.
struct KesSemaphore;
int32_t kesSemaphoreCreate(KesSemaphore** handle, int32_t initialCount, int32_t flags);
int32_t kesSemaphoreDestroy(KesSemaphore* handle);
int32_t kesSemaphorePost(KesSemaphore* handle);
int32_t kesSemaphoreWait(KesSemaphore* handle);
int32_t kesSemaphoreTimedWait(KesSemaphore* handle, uint32_t ms);

// ---- Cipher -------------------------------------------------------------------------------------
enum : int32_t { cipherContextSize = 112, cipherEncipher = 1, cipherDecipher = 2 };
// Fills the context from a 32-bit initial value. 0 on success.
int32_t deInitialize(uint32_t initialValue, uint8_t* context);
// Enciphers (mode 1) or deciphers (mode 2) the buffer in place; the context advances, so each
// text needs a fresh copy of the context made by deInitialize. 0 on success, -1 for a bad mode.
int32_t deTranslate(uint8_t* context, int32_t mode, uint8_t* buffer, uint32_t length);

}  // namespace platform::kessvc
