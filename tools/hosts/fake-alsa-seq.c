/* A stand-in for the kernel's ALSA sequencer device, loaded with LD_PRELOAD, for machines
 * (containers) whose kernel has no /dev/snd/seq. Hosts such as Qtractor refuse to start
 * their engine without a sequencer even when no MIDI is used. This answers alsa-lib's
 * requests on "/dev/snd/seq" as a sequencer with one client (this program) and no other
 * clients would: ports and queues are created, events written are dropped, none arrive.
 *
 * Built as build/tools/fake-alsa-seq.so, or by hand: cc -shared -fPIC -O2 -o fake-alsa-seq.so fake-alsa-seq.c -ldl
 * Use:   LD_PRELOAD=/path/fake-alsa-seq.so qtractor
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <sound/asound.h>
#include <sound/asequencer.h>

#define SEQ_PATH "/dev/snd/seq"
#define OWN_CLIENT 128
#define MAX_PORTS 64
#define MAX_FDS 8

/* Guards the tables and sequencer state below. It is not recursive, so code holding it must not
   call the read, write, ioctl or close defined here, which take it too. */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static int seqFds[MAX_FDS];      /* read ends of pipes handed out as sequencer handles */
static int seqPeers[MAX_FDS];    /* their write ends, kept open so poll never reports hang-up */
static int fdCount;
static struct snd_seq_client_info ownClient;
static struct snd_seq_port_info ports[MAX_PORTS];
static int portUsed[MAX_PORTS];
static int nextQueue;
/* 500,000 microseconds per quarter note is 120 beats a minute. One tempo serves all queues. */
static struct snd_seq_queue_tempo tempo = { .tempo = 500000, .ppq = 96 };

/* Searches under the lock because close moves entries around while removing one. */
static int isSeqFd (int fd)
{
    int found = 0;
    pthread_mutex_lock (&lock);
    for (int i = 0; i < fdCount; ++i)
        if (seqFds[i] == fd && fd >= 0)
            found = 1;
    pthread_mutex_unlock (&lock);
    return found;
}

/* A pipe supplies a real descriptor that the host can poll, and since nothing is written into it,
   it does not become readable. Repeated opens get separate pipes but share one client with its
   ports and queues. */
static int openFakeSeq (void)
{
    int p[2];
    if (pipe2 (p, O_CLOEXEC) != 0)
        return -1;
    pthread_mutex_lock (&lock);
    if (fdCount < MAX_FDS)
    {
        seqFds[fdCount] = p[0];
        seqPeers[fdCount] = p[1];
        ++fdCount;
    }
    /* Client number 0 marks the record as not yet filled, so a later open keeps the name and port
       count set since the first. */
    if (ownClient.client == 0)
    {
        ownClient.client = OWN_CLIENT;
        ownClient.type = USER_CLIENT;
        strcpy (ownClient.name, "Client-128");
    }
    pthread_mutex_unlock (&lock);
    return p[0];
}

static int isSeqPath (const char* path) { return path != NULL && strcmp (path, SEQ_PATH) == 0; }

typedef int (*OpenFn) (const char*, int, ...);

/* RTLD_NEXT finds the definition that comes after this library in the search order, normally the C
   library's. Calling open directly would come straight back to the wrappers below. */
static int realOpen (const char* name, const char* path, int flags, mode_t mode)
{
    OpenFn fn = (OpenFn) dlsym (RTLD_NEXT, name);
    return fn (path, flags, mode);
}

int open (const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & O_CREAT) { va_list ap; va_start (ap, flags); mode = va_arg (ap, mode_t); va_end (ap); }
    return isSeqPath (path) ? openFakeSeq() : realOpen ("open", path, flags, mode);
}

/* Programs built for 64-bit file offsets may call this name instead, so it needs the same path
   check as open. */
int open64 (const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & O_CREAT) { va_list ap; va_start (ap, flags); mode = va_arg (ap, mode_t); va_end (ap); }
    return isSeqPath (path) ? openFakeSeq() : realOpen ("open64", path, flags, mode);
}

/* The C library's fortified headers can turn an open without a mode into a call to one of these
   two, which would otherwise bypass the check on the path. */
int __open_2 (const char* path, int flags) { return isSeqPath (path) ? openFakeSeq() : realOpen ("open", path, flags, 0); }
int __open64_2 (const char* path, int flags) { return isSeqPath (path) ? openFakeSeq() : realOpen ("open64", path, flags, 0); }

/* EAGAIN is how a non-blocking handle says that no event is waiting, so the caller sees an empty
   input queue and not an end of file. */
ssize_t read (int fd, void* buf, size_t n)
{
    static ssize_t (*fn) (int, void*, size_t);
    if (isSeqFd (fd)) { errno = EAGAIN; return -1; }
    if (! fn) fn = dlsym (RTLD_NEXT, "read");
    return fn (fd, buf, n);
}

/* Reports the full length as written, so the caller counts its events as delivered and has no
   remainder to retry. */
ssize_t write (int fd, const void* buf, size_t n)
{
    static ssize_t (*fn) (int, const void*, size_t);
    if (isSeqFd (fd)) return (ssize_t) n;
    if (! fn) fn = dlsym (RTLD_NEXT, "write");
    return fn (fd, buf, n);
}

int close (int fd)
{
    static int (*fn) (int);
    /* Needed before the loop, which closes the pipe's write end through it. Calling close there
       would try to take the held lock again and hang. */
    if (! fn) fn = dlsym (RTLD_NEXT, "close");
    pthread_mutex_lock (&lock);
    for (int i = 0; i < fdCount; ++i)
        if (seqFds[i] == fd)
        {
            fn (seqPeers[i]);
            /* The last entry fills the gap in both arrays, keeping the pairs together: closing the
               first of three moves the third to index 0 and leaves two. */
            seqFds[i] = seqFds[fdCount - 1];
            seqPeers[i] = seqPeers[fdCount - 1];
            --fdCount;
            break;
        }
    pthread_mutex_unlock (&lock);
    /* The entry is gone before the descriptor is closed. In the opposite order, the kernel could
       hand the number to another file while it still counted as a sequencer handle. */
    return fn (fd);
}

static int fail (int e) { errno = e; return -1; }

/* Holds the lock for the whole request. Failing cases set the result and break instead of
   returning, so that the unlock at the end is reached. */
static int seqIoctl (unsigned long request, void* arg)
{
    int result = 0;
    pthread_mutex_lock (&lock);
    switch (request)
    {
        case SNDRV_SEQ_IOCTL_PVERSION:  *(int*) arg = SNDRV_SEQ_VERSION; break;
        case SNDRV_SEQ_IOCTL_CLIENT_ID: *(int*) arg = OWN_CLIENT; break;
        case SNDRV_SEQ_IOCTL_SYSTEM_INFO:
        {
            struct snd_seq_system_info* info = arg;
            memset (info, 0, sizeof *info);
            info->queues = 32; info->clients = 192; info->ports = 254; info->channels = 256;
            info->cur_clients = 1; info->cur_queues = nextQueue;
            break;
        }
        case SNDRV_SEQ_IOCTL_GET_CLIENT_INFO:
        {
            struct snd_seq_client_info* info = arg;
            if (info->client != OWN_CLIENT) { result = fail (ENOENT); break; }
            *info = ownClient;
            break;
        }
        /* Takes over the name and the event filter settings. The client number, type and port
           count stay under this library's control. */
        case SNDRV_SEQ_IOCTL_SET_CLIENT_INFO:
        {
            struct snd_seq_client_info* info = arg;
            memcpy (ownClient.name, info->name, sizeof ownClient.name);
            ownClient.filter = info->filter;
            ownClient.event_lost = info->event_lost;
            memcpy (ownClient.event_filter, info->event_filter, sizeof ownClient.event_filter);
            break;
        }
        /* A requested number below 64 is used when the flag is set; otherwise the lowest free slot
           is taken, so with ports 0 and 1 in use the next is 2. The address is written back
           because the caller learns its port number from it. */
        case SNDRV_SEQ_IOCTL_CREATE_PORT:
        {
            struct snd_seq_port_info* info = arg;
            int port = -1;
            if ((info->flags & SNDRV_SEQ_PORT_FLG_GIVEN_PORT) && info->addr.port < MAX_PORTS)
                port = info->addr.port;
            for (int i = 0; port < 0 && i < MAX_PORTS; ++i)
                if (! portUsed[i]) port = i;
            if (port < 0) { result = fail (ENOMEM); break; }
            info->addr.client = OWN_CLIENT;
            info->addr.port = (unsigned char) port;
            ports[port] = *info;
            portUsed[port] = 1;
            ++ownClient.num_ports;
            break;
        }
        /* The check on portUsed keeps the port count right when a port is deleted twice; the
           second request changes nothing and still succeeds. */
        case SNDRV_SEQ_IOCTL_DELETE_PORT:
        {
            struct snd_seq_port_info* info = arg;
            if (info->addr.port < MAX_PORTS && portUsed[info->addr.port])
            { portUsed[info->addr.port] = 0; --ownClient.num_ports; }
            break;
        }
        case SNDRV_SEQ_IOCTL_GET_PORT_INFO:
        {
            struct snd_seq_port_info* info = arg;
            if (info->addr.client != OWN_CLIENT || info->addr.port >= MAX_PORTS || ! portUsed[info->addr.port])
            { result = fail (ENOENT); break; }
            *info = ports[info->addr.port];
            break;
        }
        case SNDRV_SEQ_IOCTL_SET_PORT_INFO:
        {
            struct snd_seq_port_info* info = arg;
            if (info->addr.port < MAX_PORTS && portUsed[info->addr.port]) ports[info->addr.port] = *info;
            break;
        }
        /* Ids count up from 0 and are not reused, as nothing lowers nextQueue. */
        case SNDRV_SEQ_IOCTL_CREATE_QUEUE:
        {
            struct snd_seq_queue_info* info = arg;
            info->queue = nextQueue++;
            info->owner = OWN_CLIENT;
            break;
        }
        case SNDRV_SEQ_IOCTL_GET_QUEUE_INFO:
        {
            struct snd_seq_queue_info* info = arg;
            info->owner = OWN_CLIENT;
            break;
        }
        case SNDRV_SEQ_IOCTL_GET_NAMED_QUEUE: result = fail (EINVAL); break;
        /* The queue id is saved across the memset, since the caller passes it in the same
           structure. The zeros describe a stopped queue at time zero with no events. */
        case SNDRV_SEQ_IOCTL_GET_QUEUE_STATUS:
        {
            struct snd_seq_queue_status* status = arg;
            int queue = status->queue;
            memset (status, 0, sizeof *status);
            status->queue = queue;
            break;
        }
        /* The stored tempo carries the queue id of whoever set it last, so the id asked for is put
           back after the copy. */
        case SNDRV_SEQ_IOCTL_GET_QUEUE_TEMPO:
        {
            struct snd_seq_queue_tempo* t = arg;
            int queue = t->queue;
            *t = tempo;
            t->queue = queue;
            break;
        }
        case SNDRV_SEQ_IOCTL_SET_QUEUE_TEMPO: tempo = *(struct snd_seq_queue_tempo*) arg; break;
        /* Free space equals the pool size because written events are dropped and take up no room. */
        case SNDRV_SEQ_IOCTL_GET_CLIENT_POOL:
        {
            struct snd_seq_client_pool* pool = arg;
            pool->client = OWN_CLIENT;
            pool->output_pool = 500; pool->input_pool = 1000; pool->output_room = 250;
            pool->output_free = 500; pool->input_free = 1000;
            break;
        }
        /* ENOENT tells a caller stepping through a list that there is no further entry, here no
           subscription and no next client. */
        case SNDRV_SEQ_IOCTL_QUERY_SUBS:
        case SNDRV_SEQ_IOCTL_GET_SUBSCRIPTION:
        case SNDRV_SEQ_IOCTL_QUERY_NEXT_CLIENT: result = fail (ENOENT); break;
        case SNDRV_SEQ_IOCTL_QUERY_NEXT_PORT:
        {
            struct snd_seq_port_info* info = arg;
            int found = -1;
            if (info->addr.client == OWN_CLIENT)
                for (int i = info->addr.port + 1; found < 0 && i < MAX_PORTS; ++i)
                    if (portUsed[i]) found = i;
            if (found < 0) { result = fail (ENOENT); break; }
            *info = ports[found];
            break;
        }
        default: break; /* subscriptions, queue timers and clients, running mode, removals: accepted */
    }
    pthread_mutex_unlock (&lock);
    return result;
}

/* Requests on a sequencer handle are answered by seqIoctl and do not reach the kernel, which would
   see just a pipe. Other descriptors get the real call with the same argument. */
int ioctl (int fd, unsigned long request, ...)
{
    static int (*fn) (int, unsigned long, ...);
    va_list ap;
    va_start (ap, request);
    void* arg = va_arg (ap, void*);
    va_end (ap);
    if (isSeqFd (fd))
        return seqIoctl (request, arg);
    if (! fn) fn = dlsym (RTLD_NEXT, "ioctl");
    return fn (fd, request, arg);
}
