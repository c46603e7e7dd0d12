/* Test-only winmm.dll for the Wine tests, never shipped: one MIDI output port,
 * "Davirodir Test Out", and one input, "Davirodir Test In", that hears what
 * leaves the output's wire, as through a cable from OUT to IN. It behaves as Microsoft documents a driver:
 * midiOutPrepareHeader refuses a buffer of 64 KB or more; midiOutLongMsg queues
 * the buffer and a thread of the driver's own plays the queue in order at MIDI
 * speed (320 us a byte), marking a buffer MHDR_DONE only once its last byte has
 * had its wire time; midiOutUnprepareHeader answers MIDIERR_STILLPLAYING while a
 * buffer is queued; midiOutReset hands every queued buffer back, then turns the
 * sustain pedal and all notes off on every channel.
 *
 * It logs to winmm.log beside this DLL, one line each, times in ms since load:
 *     <ms> OPEN | CLOSE | RESET | GONE | BACK | INOPEN | INCLOSE
 *     <ms> QUEUED <length>            midiOutLongMsg took a buffer
 *     <ms> REFUSED <length>           prepare or midiOutLongMsg refused a buffer
 *     <start> WIRE <end> <hex bytes>  bytes that left the wire from start to end
 *     <ms> RESETMSG <hex bytes>       what midiOutReset sent, apart from the data
 *     <ms> SHORT <hex bytes>
 *
 * Environment:
 *   DAVIRODIR_TEST_WINMM_NEVER_DONE  queued buffers are never played (a driver that
 *                                    hangs) until midiOutReset hands them back
 *   DAVIRODIR_TEST_WINMM_GONE_AFTER=N  the device goes away once N bytes have left
 *                                    the wire: queued buffers come back unplayed, the
 *                                    port leaves the list and sends are refused, until
 *                                    a file winmm.back appears beside this DLL
 *   DAVIRODIR_TEST_WINMM_LOSE_BYTE=N   the input never hears the N-th byte (from 1)
 *                                    that left the wire
 *
 * The input hands the bytes back as a driver does SysEx: in the buffers the
 * program added, each returned with MIM_LONGDATA once full or once the bytes
 * played at that moment are in it; with no buffer added, they are lost.
 *
 * Loaded instead of Wine's own with WINEDLLOVERRIDES="winmm=n,b" and the DLL
 * beside the exe. It exports what the exe imports from winmm (objdump -p);
 * -Wno-attributes: the MinGW headers declare these functions dllimport. */
#define WINMMAPI __declspec(dllexport)
#include <windows.h>

#include <mmsystem.h>
#include <stdio.h>

#define MAX_QUEUE 256
#define WIRE_US_PER_BYTE 320.0

static CRITICAL_SECTION lock;
static FILE* logFile;
static char backPath[MAX_PATH];
static LARGE_INTEGER frequency, loadTime;
static BOOL neverDone;
static long long goneAfter = -1; /* bytes; -1: never */
static long long played;
static BOOL gone;
static DWORD_PTR callback, callbackInstance;
static DWORD callbackFlags;
static LPMIDIHDR queue[MAX_QUEUE];
static double queuedAt[MAX_QUEUE];
static int queued;
static BOOL resetting; /* cuts the buffer on the wire short */
static HANDLE wake, player;
static const WCHAR portName[] = L"Davirodir Test Out";
#define TEST_HANDLE ((HMIDIOUT)(UINT_PTR)0x5151)

static const WCHAR inputName[] = L"Davirodir Test In";
#define TEST_IN_HANDLE ((HMIDIIN)(UINT_PTR)0x5152)
#define MAX_IN_BUFFERS 64
static DWORD_PTR inCallback, inInstance;
static BOOL inOpen, inStarted;
static LPMIDIHDR inBuffers[MAX_IN_BUFFERS];
static int inAdded;
static double inStartedAt;
static long long loseByte = -1, heard;

static double nowMs(void)
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)(t.QuadPart - loadTime.QuadPart) * 1000.0 / (double)frequency.QuadPart;
}

/* Callers hold the lock. */
static void logBytes(double at, const char* what, const char* extra, const BYTE* data, DWORD size)
{
    if (logFile == NULL)
        return;
    fprintf(logFile, "%.3f %s%s", at, what, extra);
    for (DWORD i = 0; i < size; ++i)
        fprintf(logFile, " %02x", data[i]);
    fputc('\n', logFile);
    fflush(logFile);
}

static void logLine(const char* what, const BYTE* data, DWORD size)
{
    EnterCriticalSection(&lock);
    logBytes(nowMs(), what, "", data, size);
    LeaveCriticalSection(&lock);
}

static void notify(UINT message, LPMIDIHDR header)
{
    switch (callbackFlags & CALLBACK_TYPEMASK)
    {
    case CALLBACK_EVENT:
        SetEvent((HANDLE)callback);
        break;
    case CALLBACK_FUNCTION:
        if (callback != 0)
            ((DRVCALLBACK*)callback)((HDRVR)TEST_HANDLE, message, callbackInstance, (DWORD_PTR)header, 0);
        break;
    default:
        break;
    }
}

static void finish(LPMIDIHDR header)
{
    header->dwFlags &= ~MHDR_INQUEUE;
    header->dwFlags |= MHDR_DONE;
    notify(MOM_DONE, header);
}

/* Callers hold the lock. */
static void handBackAll(void)
{
    for (int i = 0; i < queued; ++i)
        finish(queue[i]);
    queued = 0;
}

static BOOL isGone(void)
{
    if (gone && GetFileAttributesA(backPath) != INVALID_FILE_ATTRIBUTES)
    {
        gone = FALSE;
        goneAfter = -1;
        logLine("BACK", NULL, 0);
    }
    return gone;
}

/* Callers hold the lock (taken again, as the same thread, when the program adds
 * a buffer back from its callback). */
static void inReturn(LPMIDIHDR header)
{
    for (int i = 1; i < inAdded; ++i)
        inBuffers[i - 1] = inBuffers[i];
    --inAdded;
    header->dwFlags &= ~MHDR_INQUEUE;
    header->dwFlags |= MHDR_DONE;
    if (inCallback != 0)
        ((DRVCALLBACK*)inCallback)((HDRVR)TEST_IN_HANDLE, MIM_LONGDATA, inInstance, (DWORD_PTR)header,
                                   (DWORD_PTR)(nowMs() - inStartedAt));
}

/* What left the wire reaches the input. Callers hold the lock. */
static void loopBack(const BYTE* bytes, DWORD count)
{
    for (DWORD i = 0; i < count; ++i)
    {
        if (++heard == loseByte || !inStarted || inAdded == 0)
            continue;
        LPMIDIHDR header = inBuffers[0];
        header->lpData[header->dwBytesRecorded++] = (char)bytes[i];
        if (header->dwBytesRecorded == header->dwBufferLength)
            inReturn(header);
    }
    if (inStarted && inAdded > 0 && inBuffers[0]->dwBytesRecorded > 0)
        inReturn(inBuffers[0]);
}

/* Plays the front buffer byte by byte in time; only the bytes whose wire time
 * is over when a reset or the device's going cuts it short have left. */
static DWORD WINAPI play(LPVOID unused)
{
    (void)unused;
    double wireFree = 0.0;
    for (;;)
    {
        EnterCriticalSection(&lock);
        if (queued == 0 || neverDone)
        {
            LeaveCriticalSection(&lock);
            WaitForSingleObject(wake, 5);
            continue;
        }
        LPMIDIHDR header = queue[0];
        /* A reset hands the buffer back at once, and its memory may be reused. */
        static BYTE bytes[65536];
        CopyMemory(bytes, header->lpData, header->dwBufferLength);
        /* A buffer queued before the wire fell idle follows the one before it at once. */
        const double start = queuedAt[0] > wireFree ? queuedAt[0] : wireFree;
        const DWORD length = header->dwBufferLength;
        DWORD allowed = length;
        if (goneAfter >= 0 && played + (long long)length > goneAfter)
            allowed = (DWORD)(goneAfter - played);
        resetting = FALSE;
        LeaveCriticalSection(&lock);

        const double end = start + allowed * WIRE_US_PER_BYTE / 1000.0;
        BOOL cut = FALSE;
        while (nowMs() < end)
        {
            Sleep(1);
            EnterCriticalSection(&lock);
            cut = resetting;
            LeaveCriticalSection(&lock);
            if (cut)
                break;
        }

        EnterCriticalSection(&lock);
        const double stop = nowMs() < end ? nowMs() : end;
        DWORD sent = cut ? (DWORD)((stop - start) * 1000.0 / WIRE_US_PER_BYTE) : allowed;
        if (sent > allowed)
            sent = allowed;
        char extra[32];
        snprintf(extra, sizeof extra, " %.3f", start + sent * WIRE_US_PER_BYTE / 1000.0);
        if (sent > 0)
        {
            logBytes(start, "WIRE", extra, bytes, sent);
            loopBack(bytes, sent);
        }
        played += sent;
        wireFree = start + sent * WIRE_US_PER_BYTE / 1000.0;
        if (!cut && queued > 0 && queue[0] == header)
        {
            if (allowed < length)
            {
                gone = TRUE;
                logBytes(nowMs(), "GONE", "", NULL, 0);
                handBackAll();
            }
            else
            {
                for (int i = 1; i < queued; ++i)
                {
                    queue[i - 1] = queue[i];
                    queuedAt[i - 1] = queuedAt[i];
                }
                --queued;
                finish(header);
            }
        }
        LeaveCriticalSection(&lock);
    }
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
    {
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(instance, path, MAX_PATH);
        while (n > 0 && path[n - 1] != '\\' && path[n - 1] != '/')
            --n;
        lstrcpyA(path + n, "winmm.log");
        logFile = fopen(path, "a");
        lstrcpyA(backPath, path);
        lstrcpyA(backPath + n, "winmm.back");
        InitializeCriticalSection(&lock);
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&loadTime);
        neverDone = GetEnvironmentVariableA("DAVIRODIR_TEST_WINMM_NEVER_DONE", NULL, 0) > 0;
        char value[32];
        if (GetEnvironmentVariableA("DAVIRODIR_TEST_WINMM_GONE_AFTER", value, sizeof value) > 0)
            goneAfter = _atoi64(value);
        if (GetEnvironmentVariableA("DAVIRODIR_TEST_WINMM_LOSE_BYTE", value, sizeof value) > 0)
            loseByte = _atoi64(value);
        wake = CreateEventA(NULL, FALSE, FALSE, NULL);
    }
    else if (reason == DLL_PROCESS_DETACH && logFile != NULL)
        fclose(logFile);
    return TRUE;
}

UINT WINAPI midiOutGetNumDevs(void)
{
    return isGone() ? 0 : 1;
}

MMRESULT WINAPI midiOutGetDevCapsW(UINT_PTR id, LPMIDIOUTCAPSW caps, UINT size)
{
    if (id != 0 || isGone())
        return MMSYSERR_BADDEVICEID;
    if (caps == NULL || size < sizeof(MIDIOUTCAPSW))
        return MMSYSERR_INVALPARAM;
    ZeroMemory(caps, sizeof(*caps));
    caps->wMid = 0xffff;
    caps->wPid = 1;
    caps->vDriverVersion = 0x0100;
    lstrcpynW(caps->szPname, portName, MAXPNAMELEN);
    caps->wTechnology = MOD_MIDIPORT;
    caps->wChannelMask = 0xffff;
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutOpen(LPHMIDIOUT handle, UINT id, DWORD_PTR cb, DWORD_PTR instance, DWORD flags)
{
    if ((id != 0 && id != (UINT)-1) || isGone())
        return MMSYSERR_BADDEVICEID;
    EnterCriticalSection(&lock);
    if (player == NULL)
        player = CreateThread(NULL, 0, play, NULL, 0, NULL);
    callback = cb;
    callbackInstance = instance;
    callbackFlags = flags;
    LeaveCriticalSection(&lock);
    *handle = TEST_HANDLE;
    logLine("OPEN", NULL, 0);
    notify(MOM_OPEN, NULL);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutClose(HMIDIOUT handle)
{
    if (handle != TEST_HANDLE)
        return MMSYSERR_INVALHANDLE;
    EnterCriticalSection(&lock);
    const int waiting = queued;
    LeaveCriticalSection(&lock);
    if (waiting > 0)
        return MIDIERR_STILLPLAYING;
    logLine("CLOSE", NULL, 0);
    notify(MOM_CLOSE, NULL);
    return MMSYSERR_NOERROR;
}

/* Output and input buffers are prepared and handed back alike; a buffer still
   queued stays prepared, as winmm's drivers answer. */
static MMRESULT markPrepared(LPMIDIHDR header)
{
    header->dwFlags |= MHDR_PREPARED;
    header->dwFlags &= ~MHDR_DONE;
    return MMSYSERR_NOERROR;
}

static MMRESULT unprepare(LPMIDIHDR header, UINT size)
{
    if (header == NULL || size < sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    EnterCriticalSection(&lock);
    const BOOL inQueue = (header->dwFlags & MHDR_INQUEUE) != 0;
    if (!inQueue)
        header->dwFlags &= ~MHDR_PREPARED;
    LeaveCriticalSection(&lock);
    return inQueue ? MIDIERR_STILLPLAYING : MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutPrepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size)
{
    if (handle != TEST_HANDLE)
        return MMSYSERR_INVALHANDLE;
    if (header == NULL || size < sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    if (header->dwBufferLength >= 65536)
    {
        char extra[32];
        snprintf(extra, sizeof extra, " %lu", (unsigned long)header->dwBufferLength);
        EnterCriticalSection(&lock);
        logBytes(nowMs(), "REFUSED", extra, NULL, 0);
        LeaveCriticalSection(&lock);
        return MMSYSERR_INVALPARAM;
    }
    return markPrepared(header);
}

MMRESULT WINAPI midiOutUnprepareHeader(HMIDIOUT handle, LPMIDIHDR header, UINT size)
{
    if (handle != TEST_HANDLE)
        return MMSYSERR_INVALHANDLE;
    return unprepare(header, size);
}

MMRESULT WINAPI midiOutLongMsg(HMIDIOUT handle, LPMIDIHDR header, UINT size)
{
    if (handle != TEST_HANDLE)
        return MMSYSERR_INVALHANDLE;
    if (header == NULL || size < sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & MHDR_PREPARED))
        return MIDIERR_UNPREPARED;
    char extra[32];
    snprintf(extra, sizeof extra, " %lu", (unsigned long)header->dwBufferLength);
    const BOOL away = isGone();
    EnterCriticalSection(&lock);
    MMRESULT result = MMSYSERR_NOERROR;
    if (away)
        result = MMSYSERR_NODRIVER;
    else if (queued == MAX_QUEUE)
        result = MMSYSERR_NOMEM;
    logBytes(nowMs(), result == MMSYSERR_NOERROR ? "QUEUED" : "REFUSED", extra, NULL, 0);
    if (result == MMSYSERR_NOERROR)
    {
        header->dwFlags &= ~MHDR_DONE;
        header->dwFlags |= MHDR_INQUEUE;
        queuedAt[queued] = nowMs();
        queue[queued++] = header;
        SetEvent(wake);
    }
    LeaveCriticalSection(&lock);
    return result;
}

MMRESULT WINAPI midiOutReset(HMIDIOUT handle)
{
    if (handle != TEST_HANDLE)
        return MMSYSERR_INVALHANDLE;
    EnterCriticalSection(&lock);
    logBytes(nowMs(), "RESET", "", NULL, 0);
    resetting = TRUE;
    handBackAll();
    for (BYTE channel = 0; channel < 16; ++channel)
    {
        const BYTE sustainOff[3] = {(BYTE)(0xB0 | channel), 0x40, 0x00};
        const BYTE allNotesOff[3] = {(BYTE)(0xB0 | channel), 0x7B, 0x00};
        logBytes(nowMs(), "RESETMSG", "", sustainOff, 3);
        logBytes(nowMs(), "RESETMSG", "", allNotesOff, 3);
    }
    LeaveCriticalSection(&lock);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiOutShortMsg(HMIDIOUT handle, DWORD message)
{
    if (handle != TEST_HANDLE)
        return MMSYSERR_INVALHANDLE;
    BYTE bytes[3] = {(BYTE)message, (BYTE)(message >> 8), (BYTE)(message >> 16)};
    logLine("SHORT", bytes, 3);
    return MMSYSERR_NOERROR;
}

/* Refusing DRV_QUERYDEVICEINTERFACE makes JUCE use the port name as its identifier. */
MMRESULT WINAPI midiOutMessage(HMIDIOUT handle, UINT message, DWORD_PTR a, DWORD_PTR b)
{
    (void)handle;
    (void)message;
    (void)a;
    (void)b;
    return MMSYSERR_NOTSUPPORTED;
}

UINT WINAPI midiInGetNumDevs(void)
{
    return 1;
}

MMRESULT WINAPI midiInGetDevCapsW(UINT_PTR id, LPMIDIINCAPSW caps, UINT size)
{
    if (id != 0)
        return MMSYSERR_BADDEVICEID;
    if (caps == NULL || size < sizeof(MIDIINCAPSW))
        return MMSYSERR_INVALPARAM;
    ZeroMemory(caps, sizeof(*caps));
    caps->wMid = 0xffff;
    caps->wPid = 2;
    caps->vDriverVersion = 0x0100;
    lstrcpynW(caps->szPname, inputName, MAXPNAMELEN);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInOpen(LPHMIDIIN handle, UINT id, DWORD_PTR cb, DWORD_PTR instance, DWORD flags)
{
    if (id != 0)
        return MMSYSERR_BADDEVICEID;
    if ((flags & CALLBACK_TYPEMASK) != CALLBACK_FUNCTION && (flags & CALLBACK_TYPEMASK) != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    EnterCriticalSection(&lock);
    const BOOL taken = inOpen;
    if (!taken)
    {
        inOpen = TRUE;
        inCallback = (flags & CALLBACK_TYPEMASK) == CALLBACK_FUNCTION ? cb : 0;
        inInstance = instance;
        inAdded = 0;
    }
    LeaveCriticalSection(&lock);
    if (taken)
        return MMSYSERR_ALLOCATED;
    *handle = TEST_IN_HANDLE;
    logLine("INOPEN", NULL, 0);
    return MMSYSERR_NOERROR;
}

/* Hands every added buffer back, as midiInReset and midiInClose do. Callers hold the lock. */
static void inReturnAll(void)
{
    while (inAdded > 0)
        inReturn(inBuffers[0]);
}

MMRESULT WINAPI midiInClose(HMIDIIN handle)
{
    if (handle != TEST_IN_HANDLE)
        return MMSYSERR_INVALHANDLE;
    EnterCriticalSection(&lock);
    const BOOL buffersOut = inAdded > 0;
    if (!buffersOut)
        inOpen = inStarted = FALSE;
    LeaveCriticalSection(&lock);
    if (buffersOut)
        return MIDIERR_STILLPLAYING;
    logLine("INCLOSE", NULL, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInStart(HMIDIIN handle)
{
    if (handle != TEST_IN_HANDLE)
        return MMSYSERR_INVALHANDLE;
    EnterCriticalSection(&lock);
    inStarted = TRUE;
    inStartedAt = nowMs();
    LeaveCriticalSection(&lock);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInStop(HMIDIIN handle)
{
    if (handle != TEST_IN_HANDLE)
        return MMSYSERR_INVALHANDLE;
    EnterCriticalSection(&lock);
    inStarted = FALSE;
    /* A buffer partly filled goes back; the empty ones stay added. */
    if (inAdded > 0 && inBuffers[0]->dwBytesRecorded > 0)
        inReturn(inBuffers[0]);
    LeaveCriticalSection(&lock);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInReset(HMIDIIN handle)
{
    if (handle != TEST_IN_HANDLE)
        return MMSYSERR_INVALHANDLE;
    EnterCriticalSection(&lock);
    inStarted = FALSE;
    inReturnAll();
    LeaveCriticalSection(&lock);
    return MMSYSERR_NOERROR;
}

MMRESULT WINAPI midiInAddBuffer(HMIDIIN handle, LPMIDIHDR header, UINT size)
{
    if (handle != TEST_IN_HANDLE)
        return MMSYSERR_INVALHANDLE;
    if (header == NULL || size < sizeof(MIDIHDR) || header->lpData == NULL || header->dwBufferLength == 0)
        return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & MHDR_PREPARED))
        return MIDIERR_UNPREPARED;
    EnterCriticalSection(&lock);
    MMRESULT result = MMSYSERR_NOERROR;
    if (inAdded == MAX_IN_BUFFERS)
        result = MMSYSERR_NOMEM;
    else
    {
        header->dwBytesRecorded = 0;
        header->dwFlags &= ~MHDR_DONE;
        header->dwFlags |= MHDR_INQUEUE;
        inBuffers[inAdded++] = header;
    }
    LeaveCriticalSection(&lock);
    return result;
}

MMRESULT WINAPI midiInPrepareHeader(HMIDIIN handle, LPMIDIHDR header, UINT size)
{
    if (handle != TEST_IN_HANDLE)
        return MMSYSERR_INVALHANDLE;
    if (header == NULL || size < sizeof(MIDIHDR))
        return MMSYSERR_INVALPARAM;
    return markPrepared(header);
}

MMRESULT WINAPI midiInUnprepareHeader(HMIDIIN handle, LPMIDIHDR header, UINT size)
{
    if (handle != TEST_IN_HANDLE)
        return MMSYSERR_INVALHANDLE;
    return unprepare(header, size);
}

/* As for the output: JUCE then uses the port name as its identifier. */
MMRESULT WINAPI midiInMessage(HMIDIIN handle, UINT message, DWORD_PTR a, DWORD_PTR b)
{
    (void)handle;
    (void)message;
    (void)a;
    (void)b;
    return MMSYSERR_NOTSUPPORTED;
}

MMRESULT WINAPI timeBeginPeriod(UINT period)
{
    (void)period;
    return TIMERR_NOERROR;
}
MMRESULT WINAPI timeEndPeriod(UINT period)
{
    (void)period;
    return TIMERR_NOERROR;
}
DWORD WINAPI timeGetTime(void)
{
    return (DWORD)GetTickCount64();
}
