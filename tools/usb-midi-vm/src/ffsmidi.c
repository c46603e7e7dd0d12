/* A USB MIDI interface that takes data the way hardware does, for the rig: a
 * FunctionFS function (usb_f_fs) whose bulk OUT endpoint is read only when its
 * buffer has room, so the computer sees USB flow control, and whose buffer
 * drains onto an imagined MIDI wire at 320 us a byte.
 *
 *   ffsmidi <functionfs mount> <output prefix> [--buffer B] [--stall-after N]
 *           [--drop] [--echo]
 *
 *   --buffer B       bytes the interface holds (default 64; at least 48, one
 *                    full-speed packet's payload, unless --drop)
 *   --stall-after N  stops reading the endpoint once N bytes were taken, for ever
 *   --drop           a cheap cable: reads as fast as the computer sends and drops
 *                    what does not fit the buffer (counted)
 *   --echo           what leaves the wire comes back on the bulk IN endpoint as
 *                    USB-MIDI event packets, as a cable from OUT to IN would
 *
 * Writes <prefix>.syx (the bytes as they left the wire), <prefix>.log (lines
 * "<seconds since boot>\t<offset>\t<count>": a run of bytes whose first left at
 * that time and the rest 320 us apart) and <prefix>.events (plug events:
 * "<seconds>\t<enable|disable>\t<wire offset>"), flushed as they come. Prints
 * READY once its descriptors are in, so the gadget can be bound. On SIGTERM or
 * SIGINT prints "ffsmidi: bytes W taken T dropped D held H echoed E
 * echo_lost L stalled S" and ends.
 *
 * The interface is vendor-specific (Debian 12's FunctionFS refuses the
 * Audio-class MIDI descriptors); snd-usb-audio drives it as a fixed-endpoint
 * MIDI device (see guest/ffs-device.sh). */
#define _GNU_SOURCE
#include <endian.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* The rig runs on x86-64 only: little-endian already. */
#define LE(x) (x)
#define WIRE_NS 320000LL
#define PACKET 64
#define PACKET_PAYLOAD (PACKET / 4 * 3)
#define ECHO_QUEUE (1 << 18)

static const struct
{
    struct usb_functionfs_descs_head_v2 header;
    __le32 fs_count;
    struct
    {
        struct usb_interface_descriptor intf;
        struct usb_endpoint_descriptor_no_audio out;
        struct usb_endpoint_descriptor_no_audio in;
    } __attribute__((packed)) fs;
} __attribute__((packed)) descriptors = {
    .header = {
        .magic = LE(FUNCTIONFS_DESCRIPTORS_MAGIC_V2),
        .length = LE(sizeof descriptors),
        .flags = LE(FUNCTIONFS_HAS_FS_DESC),
    },
    .fs_count = LE(3),
    .fs = {
        .intf = {
            .bLength = sizeof descriptors.fs.intf,
            .bDescriptorType = USB_DT_INTERFACE,
            .bNumEndpoints = 2,
            .bInterfaceClass = USB_CLASS_VENDOR_SPEC,
            .iInterface = 1,
        },
        .out = {
            .bLength = sizeof descriptors.fs.out,
            .bDescriptorType = USB_DT_ENDPOINT,
            .bEndpointAddress = 1 | USB_DIR_OUT,
            .bmAttributes = USB_ENDPOINT_XFER_BULK,
            .wMaxPacketSize = LE(PACKET),
        },
        .in = {
            .bLength = sizeof descriptors.fs.in,
            .bDescriptorType = USB_DT_ENDPOINT,
            .bEndpointAddress = 2 | USB_DIR_IN,
            .bmAttributes = USB_ENDPOINT_XFER_BULK,
            .wMaxPacketSize = LE(PACKET),
        },
    },
};

#define INTERFACE_NAME "MIDI"
static const struct
{
    struct usb_functionfs_strings_head header;
    struct
    {
        __le16 code;
        const char name[sizeof INTERFACE_NAME];
    } __attribute__((packed)) lang0;
} __attribute__((packed)) strings = {
    .header = {
        .magic = LE(FUNCTIONFS_STRINGS_MAGIC),
        .length = LE(sizeof strings),
        .str_count = LE(1),
        .lang_count = LE(1),
    },
    .lang0 = {LE(0x0409), INTERFACE_NAME},
};

/* MIDI bytes carried by each code index number (USB MIDI 1.0, table 4-1);
 * 0 and 1 are reserved and carry none here. */
static const int cinLength[16] = {0, 0, 2, 3, 3, 1, 2, 3, 3, 3, 3, 3, 2, 2, 3, 1};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
static unsigned char* ring;
static long capacity, head, count; /* head: next byte to leave */
/* The ring also keeps the bytes already due on the wire but not yet written. */
#define RING_SLACK 65536
static long storage;
static long long nextOut;           /* CLOCK_BOOTTIME ns the next byte leaves */
static long taken, dropped, wireBytes, stallAfter = -1;
static int dropMode, echoMode, stalled, enabled;
static unsigned char echoQueue[ECHO_QUEUE];
static long echoHead, echoCount, echoed, echoLost;
static int epOut, epIn, ep0;
static FILE *bytesFile, *logFile, *eventsFile;
static volatile sig_atomic_t stopRequested;

static void onStop(int sig)
{
    (void)sig;
    stopRequested = 1;
}

static long long nowNs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_BOOTTIME, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void noteEvent(const char* what)
{
    fprintf(eventsFile, "%.6f\t%s\t%ld\n", (double)nowNs() / 1e9, what, wireBytes);
    fflush(eventsFile);
}

/* Bytes of the ring whose time on the wire has come, though the wire thread
 * (asleep up to 20 ms, longer under emulation) has not written them yet: they
 * no longer take room in the cable's buffer. Called with the lock held. */
static long dueBy(long long now)
{
    if (count == 0 || nextOut > now)
        return 0;
    const long long due = (now - nextOut) / WIRE_NS + 1;
    return due < count ? (long)due : count;
}

/* Called with the lock held. The wire idles between runs, so a byte that
 * finds it idle leaves now, not when the last one would have been followed. */
static void take(const unsigned char* bytes, int n)
{
    const long long now = nowNs();
    const long due = dueBy(now);
    for (int i = 0; i < n; i++)
    {
        if (count - due >= capacity || count == storage)
        {
            dropped++;
            continue;
        }
        if (count == 0 && nextOut < now)
            nextOut = now;
        ring[(head + count) % storage] = bytes[i];
        count++;
    }
    taken += n;
    if (stallAfter >= 0 && taken >= stallAfter)
        stalled = 1;
    pthread_cond_broadcast(&changed);
}

static void* readEndpoint(void* unused)
{
    (void)unused;
    unsigned char packet[PACKET];
    for (;;)
    {
        pthread_mutex_lock(&lock);
        /* Not reading is the flow control: the host's transfers stay pending (NAKed). */
        while (stalled || (!dropMode && capacity - count < PACKET_PAYLOAD))
            pthread_cond_wait(&changed, &lock);
        pthread_mutex_unlock(&lock);
        const ssize_t n = read(epOut, packet, sizeof packet);
        if (n < 0)
        {
            /* Unplugged or not configured yet: the endpoint comes back with the bus. */
            usleep(20000);
            continue;
        }
        pthread_mutex_lock(&lock);
        for (ssize_t i = 0; i + 4 <= n; i += 4)
            take(packet + i + 1, cinLength[packet[i] & 0x0F]);
        pthread_mutex_unlock(&lock);
    }
    return NULL;
}

/* A UART-to-USB encoder for cable 0, as the IN side of an interface does it. */
static unsigned char pending[3];
static int pendingCount, pendingNeed, inSysex;

static void queueEvent(int cin, const unsigned char* b, int n)
{
    if (echoCount + 4 > ECHO_QUEUE)
    {
        echoLost += n;
        return;
    }
    unsigned char packet[4] = {(unsigned char)cin, 0, 0, 0};
    memcpy(packet + 1, b, (size_t)n);
    for (int i = 0; i < 4; i++)
        echoQueue[(echoHead + echoCount + i) % ECHO_QUEUE] = packet[i];
    echoCount += 4;
    echoed += n;
}

static int dataBytesAfter(unsigned char status)
{
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 1 : 2;
    return status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
}

static void echoByte(unsigned char b)
{
    if (b >= 0xF8)
    {
        queueEvent(0x0F, &b, 1);
        return;
    }
    if (inSysex)
    {
        if (b < 0x80 || b == 0xF7)
        {
            pending[pendingCount++] = b;
            if (b == 0xF7)
            {
                queueEvent(0x04 + pendingCount, pending, pendingCount);
                pendingCount = 0;
                inSysex = 0;
            }
            else if (pendingCount == 3)
            {
                queueEvent(0x04, pending, 3);
                pendingCount = 0;
            }
            return;
        }
        /* A status byte cuts the SysEx short: pass on what came. */
        if (pendingCount > 0)
            queueEvent(0x04, pending, pendingCount);
        pendingCount = 0;
        inSysex = 0;
    }
    if (b == 0xF0)
    {
        inSysex = 1;
        pending[0] = b;
        pendingCount = 1;
        return;
    }
    if (b >= 0x80)
    {
        pending[0] = b;
        pendingCount = 1;
        pendingNeed = dataBytesAfter(b);
        if (pendingNeed == 0)
        {
            queueEvent(0x05, &b, 1);
            pendingCount = 0;
        }
        return;
    }
    if (pendingCount == 0)
        return; /* data with no status to run on */
    pending[pendingCount++] = b;
    if (pendingCount == pendingNeed + 1)
    {
        const int cin = pending[0] < 0xF0 ? pending[0] >> 4 : pendingNeed == 1 ? 0x02 : 0x03;
        queueEvent(cin, pending, pendingCount);
        /* Running status for channel messages. */
        pendingCount = pending[0] < 0xF0 ? 1 : 0;
    }
}

static void* writeEcho(void* unused)
{
    (void)unused;
    unsigned char packet[PACKET];
    for (;;)
    {
        pthread_mutex_lock(&lock);
        while (echoCount == 0)
            pthread_cond_wait(&changed, &lock);
        const long n = echoCount < PACKET ? echoCount : PACKET;
        for (long i = 0; i < n; i++)
            packet[i] = echoQueue[(echoHead + i) % ECHO_QUEUE];
        pthread_mutex_unlock(&lock);
        if (write(epIn, packet, (size_t)n) != n)
        {
            usleep(20000);
            continue;
        }
        pthread_mutex_lock(&lock);
        echoHead = (echoHead + n) % ECHO_QUEUE;
        echoCount -= n;
        pthread_mutex_unlock(&lock);
    }
    return NULL;
}

static void* handleEp0(void* unused)
{
    (void)unused;
    struct usb_functionfs_event events[4];
    for (;;)
    {
        const ssize_t n = read(ep0, events, sizeof events);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return NULL;
        }
        for (size_t i = 0; i < (size_t)n / sizeof events[0]; i++)
        {
            const struct usb_functionfs_event* e = &events[i];
            pthread_mutex_lock(&lock);
            /* FunctionFS drops unread DISABLE/BIND/UNBIND events when the next of
             * them comes, so any of them means "off the bus", and an ENABLE while
             * on it means it was off in between. */
            const int off = e->type == FUNCTIONFS_DISABLE || e->type == FUNCTIONFS_UNBIND
                || e->type == FUNCTIONFS_BIND;
            if ((off && enabled) || (e->type == FUNCTIONFS_ENABLE && enabled))
            {
                /* Pulled off the bus: what it held is lost, as with a powered-off interface. */
                dropped += count;
                count = 0;
                enabled = 0;
                noteEvent("disable");
                /* The reader may be waiting for the room this made. */
                pthread_cond_broadcast(&changed);
            }
            if (e->type == FUNCTIONFS_ENABLE)
            {
                enabled = 1;
                noteEvent("enable");
            }
            pthread_mutex_unlock(&lock);
            if (e->type == FUNCTIONFS_SETUP)
            {
                /* No requests of its own: stall them. */
                if (e->u.setup.bRequestType & USB_DIR_IN)
                    (void)!write(ep0, NULL, 0);
                else
                    (void)!read(ep0, NULL, 0);
            }
        }
    }
    return NULL;
}

static int openEndpointFile(const char* dir, const char* name, int flags)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    const int fd = open(path, flags);
    if (fd < 0)
        fprintf(stderr, "ffsmidi: cannot open %s: %s\n", path, strerror(errno));
    return fd;
}

static FILE* openOutput(const char* prefix, const char* extension)
{
    char path[4096];
    snprintf(path, sizeof path, "%s%s", prefix, extension);
    FILE* f = fopen(path, "wb");
    if (f == NULL)
        fprintf(stderr, "ffsmidi: cannot write %s: %s\n", path, strerror(errno));
    return f;
}

static int usage(const char* self)
{
    fprintf(stderr, "usage: %s <functionfs mount> <output prefix> [--buffer B] [--stall-after N] [--drop] [--echo]\n",
        self);
    return 2;
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage(argv[0]);
    capacity = 64;
    for (int i = 3; i < argc; i++)
    {
        if (strcmp(argv[i], "--buffer") == 0 && i + 1 < argc)
            capacity = atol(argv[++i]);
        else if (strcmp(argv[i], "--stall-after") == 0 && i + 1 < argc)
            stallAfter = atol(argv[++i]);
        else if (strcmp(argv[i], "--drop") == 0)
            dropMode = 1;
        else if (strcmp(argv[i], "--echo") == 0)
            echoMode = 1;
        else
            return usage(argv[0]);
    }
    if (capacity < 1 || (!dropMode && capacity < PACKET_PAYLOAD))
    {
        fprintf(stderr, "ffsmidi: a buffer of %ld bytes never has room for a packet; at least %d without --drop\n",
            capacity, PACKET_PAYLOAD);
        return 2;
    }
    storage = capacity + RING_SLACK;
    ring = malloc((size_t)storage);
    bytesFile = openOutput(argv[2], ".syx");
    logFile = openOutput(argv[2], ".log");
    eventsFile = openOutput(argv[2], ".events");
    if (ring == NULL || bytesFile == NULL || logFile == NULL || eventsFile == NULL)
        return 1;

    if ((ep0 = openEndpointFile(argv[1], "ep0", O_RDWR)) < 0)
        return 1;
    if (write(ep0, &descriptors, sizeof descriptors) != (ssize_t)sizeof descriptors
        || write(ep0, &strings, sizeof strings) != (ssize_t)sizeof strings)
    {
        fprintf(stderr, "ffsmidi: FunctionFS refused the descriptors: %s\n", strerror(errno));
        return 1;
    }
    if ((epOut = openEndpointFile(argv[1], "ep1", O_RDONLY)) < 0
        || (epIn = openEndpointFile(argv[1], "ep2", O_WRONLY)) < 0)
        return 1;

    struct sigaction stop;
    memset(&stop, 0, sizeof stop);
    stop.sa_handler = onStop;
    sigaction(SIGTERM, &stop, NULL);
    sigaction(SIGINT, &stop, NULL);
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    /* Only the wire thread (this one) takes the stop signal. */
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    pthread_t threads[3];
    pthread_create(&threads[0], NULL, handleEp0, NULL);
    pthread_create(&threads[1], NULL, readEndpoint, NULL);
    if (dropMode)
    {
        /* A cable's chip reads each packet as it comes; a reader that woke late
         * would take a queue of packets at once and drop what the computer
         * handed over in good time. Without the privilege it runs as it is. */
        const struct sched_param realtime = {.sched_priority = 50};
        pthread_setschedparam(threads[1], SCHED_FIFO, &realtime);
    }
    if (echoMode)
        pthread_create(&threads[2], NULL, writeEcho, NULL);
    pthread_sigmask(SIG_SETMASK, &previous, NULL);
    printf("READY\n");
    fflush(stdout);

    unsigned char out[4096];
    while (!stopRequested)
    {
        pthread_mutex_lock(&lock);
        const long long now = nowNs();
        long n = 0;
        const long long first = nextOut;
        while (count > 0 && nextOut <= now && n < (long)sizeof out)
        {
            out[n++] = ring[head];
            head = (head + 1) % storage;
            count--;
            nextOut += WIRE_NS;
        }
        if (n > 0)
        {
            if (echoMode)
                for (long i = 0; i < n; i++)
                    echoByte(out[i]);
            fprintf(logFile, "%.6f\t%ld\t%ld\n", (double)first / 1e9, wireBytes, n);
            wireBytes += n;
            pthread_cond_broadcast(&changed);
        }
        /* Under emulation a wake per byte costs too much: bytes due since leave at their own times. */
        long long wait = count > 0 ? nextOut - nowNs() : 20000000LL;
        if (count > 0 && wait < 2000000LL)
            wait = 2000000LL;
        pthread_mutex_unlock(&lock);
        if (n > 0)
        {
            fwrite(out, 1, (size_t)n, bytesFile);
            fflush(bytesFile);
            fflush(logFile);
        }
        if (wait > 0)
        {
            if (wait > 20000000LL)
                wait = 20000000LL;
            const struct timespec pause = {0, (long)wait};
            nanosleep(&pause, NULL);
        }
    }
    pthread_mutex_lock(&lock);
    printf("ffsmidi: bytes %ld taken %ld dropped %ld held %ld echoed %ld echo_lost %ld stalled %d\n", wireBytes,
        taken, dropped, count, echoed, echoLost, stalled);
    fflush(stdout);
    fclose(bytesFile);
    fclose(logFile);
    fclose(eventsFile);
    _exit(0);
}
