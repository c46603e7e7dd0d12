/* Sends a SysEx file to a rawmidi device in pieces of 16 bytes, at most 32 bytes
 * ahead of an imagined MIDI wire, with a 300 ms pause after each message, timed
 * one of two ways, to tell whether a cheap cable's drops come from the sender:
 *
 *   pacedsend <rawmidi device> <file> anchored|reanchored
 *
 *   anchored    each piece's time counts from its message's first piece (as the
 *               updater's plan does): after a late wake, everything overdue goes
 *               at once
 *   reanchored  the wire's end is followed piece by piece and restarts from now
 *               when it ran dry: a late wake never sends more than 32 bytes ahead
 *
 * Prints "pacedsend <mode>: <bytes> bytes, latest wake <ms> ms". */
#include <alsa/asoundlib.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#define PER_BYTE_NS 320000LL
#define AHEAD 32
#define PIECE 16

static long long nowNs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void sleepUntil(long long at)
{
    for (long long left; (left = at - nowNs()) > 0;)
    {
        const struct timespec pause = {left / 1000000000LL, left % 1000000000LL};
        nanosleep(&pause, NULL);
    }
}

static unsigned char data[1 << 20];

int main(int argc, char** argv)
{
    if (argc != 4 || (strcmp(argv[3], "anchored") != 0 && strcmp(argv[3], "reanchored") != 0))
    {
        fprintf(stderr, "usage: %s <rawmidi device> <file> anchored|reanchored\n", argv[0]);
        return 2;
    }
    FILE* f = fopen(argv[2], "rb");
    if (f == NULL)
    {
        perror(argv[2]);
        return 1;
    }
    const size_t size = fread(data, 1, sizeof data, f);
    fclose(f);
    snd_rawmidi_t* out;
    if (snd_rawmidi_open(NULL, &out, argv[1], 0) < 0)
    {
        fprintf(stderr, "pacedsend: cannot open %s\n", argv[1]);
        return 1;
    }
    const int reanchored = strcmp(argv[3], "reanchored") == 0;
    long long latest = 0;
    for (size_t start = 0; start < size;)
    {
        size_t end = start;
        while (end < size && data[end] != 0xF7)
            end++;
        end = end < size ? end + 1 : size;
        const long long began = nowNs();
        long long wireEnd = began;
        for (size_t offset = start; offset < end; offset += PIECE)
        {
            const long long length = end - offset < PIECE ? (long long)(end - offset) : PIECE;
            const long long handed = (long long)(offset - start) + length;
            const long long at = reanchored ? wireEnd - (AHEAD - length) * PER_BYTE_NS
                                            : began + (handed > AHEAD ? handed - AHEAD : 0) * PER_BYTE_NS;
            sleepUntil(at);
            const long long now = nowNs();
            if (now - at > latest)
                latest = now - at;
            snd_rawmidi_write(out, data + offset, (size_t)length);
            wireEnd = (wireEnd > now ? wireEnd : now) + length * PER_BYTE_NS;
        }
        sleepUntil(wireEnd + 300000000LL);
        start = end;
    }
    snd_rawmidi_close(out);
    printf("pacedsend %s: %zu bytes, latest wake %.1f ms\n", argv[3], size, (double)latest / 1e6);
    return 0;
}
