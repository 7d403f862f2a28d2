// SPDX-License-Identifier: GPL-3.0-or-later
/* The link library's C interface: five entry points bound by name at start-up, and an
 * optional sixth that describes failures.
 * Register values cross this boundary in host byte order.
 *
 * libkalvex, our implementation for Linux, is a Modbus RTU master on a serial device
 * (libmodbus). It keeps one open port for the whole process and expects all calls from one
 * thread.
 *
 * init_comm(port, baud, parity): closes the port opened before, if any, then opens `port`
 *   with 8 data bits, 1 stop bit and the parity index 0 none, 1 odd, 2 even. `port` is a
 *   device path when it contains "/"; "COMn" (n = 1..256, any case) is the device named by
 *   the environment variable KALVEX_COMn when that is set and not empty, else /dev/ttyS(n-1).
 *   A pseudo-terminal has no parity and is opened without, whatever the index. Rates
 *   without a classic termios code (28800) are set exactly.
 *   "tcp:HOST:PORT" connects to a Modbus TCP gateway (the station goes as the unit id) and
 *   "rtu-tcp:HOST:PORT" to one that passes RTU frames through a plain TCP connection; HOST is
 *   a name, an IPv4 address or an IPv6 address in brackets, PORT 1..65535; the prefix may be
 *   in any case. Speed and parity are the gateway's business there: they are checked as for a
 *   device and otherwise not used. Connecting waits the time-out, and at least 1 s.
 *   Returns 0 when open; otherwise
 *   KALVEX_INVALID_REQUEST (empty or unknown name, baud <= 0, parity index above 2) or
 *   KALVEX_LINK_FAILURE (the device cannot be opened or set up, the gateway cannot be
 *   reached), with no port left open.
 * invoke_modb(station, function, first, count, data): one transaction with function 3 (fills
 *   data[0..count) on success only) or 16 (sends data[0..count)). Stations are 1..247.
 *   Returns 0, an exception code 1..8 of the module, or one of the codes below; a gateway's
 *   exception 11 (the module behind it did not answer) is KALVEX_NO_ANSWER.
 *   Before every request bytes waiting in the input are thrown away. After a try whose reply
 *   came broken (CRC error, malformed reply) the next request first lets the rest of it pass:
 *   bytes that arrive are thrown away until none has come for 50 ms (at least four character
 *   times at a slow speed), for no longer than the longest frame takes on the line. After no
 *   answer nothing is waited for: a reply to function 3 carries no register address, so a
 *   reply that comes later than the time-out can be taken for the next read of as many
 *   registers, and telling that apart is the caller's business. A reply to function 16 over a
 *   serial line must echo the request's first register and count; one that does not (the late
 *   acknowledgement of another write) is KALVEX_BAD_REPLY.
 *   After KALVEX_LINK_FAILURE, or when that check finds the device hung up (adapter pulled and
 *   plugged back, the far end of a pty gone and made again), the call re-opens the device of
 *   the last init_comm with the same speed, parity and time-out before sending (a gateway
 *   whose connection was lost is connected to again); opening never
 *   waits for the device. While the device stays away each call tries once and returns
 *   KALVEX_LINK_FAILURE at once; KALVEX_PORT_NOT_OPEN means only that no init_comm was
 *   made or the last one failed.
 * SetTout(ms): the time the module has to start its answer; bytes of one answer may be
 *   apart by at most 50 ms. Kept across re-opens; 500 until first set; a value <= 0 is
 *   ignored.
 * EnumParameters(): there are no parameters to describe; returns 0.
 * Send_And_Receive(...): raw exchanges are not supported; returns -1 and touches nothing.
 *
 * Beyond the five, optional entry points that a caller resolves only if present (a library
 * with just the five still binds):
 * kalvex_last_error(failure): why the last call of init_comm or invoke_modb failed, when it
 *   failed on the port itself: init_comm's KALVEX_INVALID_REQUEST and KALVEX_LINK_FAILURE,
 *   invoke_modb's KALVEX_LINK_FAILURE. Each of those calls forgets the description of the
 *   call before; after any other outcome there is none. Returns the reason (KALVEX_REASON_*)
 *   and, when `failure` is not null, fills it in; with no description the reason is
 *   KALVEX_REASON_NONE and every field is zero.
 * kalvex_listen_frames(listener, context): from the next call on, each transaction that
 *   invoke_modb sends on an RTU line (a serial device or "rtu-tcp:") is handed to `listener`
 *   once it has ended: the request and every byte received for it, with the times. A Modbus
 *   TCP gateway's transactions are not handed over (its frames are not RTU frames). A null
 *   listener stops it. */
#ifndef KALVEX_H
#define KALVEX_H

#include <stdint.h>

#ifdef _WIN32
#define KALVEX_CALL __stdcall
#define KALVEX_EXPORT __declspec(dllexport)
#else
#define KALVEX_CALL
#define KALVEX_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes of invoke_modb besides 0 (success) and 1..8 (Modbus exception codes).
 * Codes from 18 on are link errors the tool does not tell apart ("unknown link error"). */
enum {
    KALVEX_NO_ANSWER = 14, /* nothing, or only part of an answer, within the time-out */
    KALVEX_UNSUPPORTED_FUNCTION = 15, /* a function other than 3 and 16 */
    KALVEX_BUFFER_TOO_SMALL = 16, /* count above one frame: 125 to read, 123 to write */
    KALVEX_CRC_ERROR = 17,
    KALVEX_INVALID_REQUEST = 18, /* station outside 1..247, count 0 or no data buffer */
    KALVEX_PORT_NOT_OPEN = 19,
    KALVEX_LINK_FAILURE = 20, /* the device failed (e.g. EIO: adapter pulled, pty closed),
                                 or is still away when the call opens it again */
    KALVEX_BAD_REPLY = 21 /* wrong station, function or length, a write's reply that
                             echoes another first register or count, or an exception
                             code outside 1..8 */
};

/* Why the port could not be opened or used (kalvex_last_error). */
enum {
    KALVEX_REASON_NONE = 0,
    KALVEX_REASON_BAD_NAME = 1, /* the port name names no device (empty, COM0, "ttyS0") */
    KALVEX_REASON_BAD_SETTINGS = 2, /* the device refused the speed or parity, or they are
                                       out of range (baud <= 0, parity index above 2) */
    KALVEX_REASON_NO_DEVICE = 3, /* no such device (adapter not plugged in, pty gone) */
    KALVEX_REASON_NO_PERMISSION = 4, /* the user may not open the device */
    KALVEX_REASON_BUSY = 5, /* another program holds the device exclusively */
    KALVEX_REASON_NOT_SERIAL = 6, /* the path is a file, a folder or another device */
    KALVEX_REASON_OTHER = 7, /* any other error of the system; see osError */
    /* A gateway on the network ("tcp:HOST:PORT"); device holds the name. */
    KALVEX_REASON_HOST_NOT_FOUND = 8, /* the host name resolves to no address */
    KALVEX_REASON_REFUSED = 9, /* nothing listens at that port */
    KALVEX_REASON_UNREACHABLE = 10, /* no route to the host or its network */
    KALVEX_REASON_CONNECT_TIMEOUT = 11, /* the host did not take the connection in time */
    KALVEX_REASON_CONNECTION_LOST = 12 /* the gateway closed or reset the connection */
};

typedef struct KalvexFailure
{
    int32_t reason; /* KALVEX_REASON_* */
    int32_t osError; /* the system's error number (errno), 0 when none */
    char device[256]; /* the device path or gateway name tried; empty for
                         KALVEX_REASON_BAD_NAME; a longer path is cut; always zero-terminated */
    char group[64]; /* KALVEX_REASON_NO_PERMISSION: the group that owns the device when the
                       process is not in it; empty when it is, when unknown, and otherwise */
    char osMessage[128]; /* the system's words for osError, in the process's locale */
} KalvexFailure;

/* Opens the serial port; parity 0 = none, 1 = odd, 2 = even. 0 when open. */
typedef int32_t(KALVEX_CALL *init_comm_fn)(const char *port, int32_t baud, uint8_t parity);
/* One Modbus transaction: function 3 fills data[0..count), function 16 sends it. */
typedef int32_t(KALVEX_CALL *invoke_modb_fn)(uint8_t station, uint8_t function, uint16_t first,
                                             uint16_t count, uint16_t *data);
/* Number of parameters the library can describe. */
typedef int32_t(KALVEX_CALL *EnumParameters_fn)(void);
/* A raw request/reply exchange; returns the reply length or a negative error. */
typedef int32_t(KALVEX_CALL *Send_And_Receive_fn)(const uint8_t *request, int32_t requestLength,
                                                  uint8_t *reply, int32_t replyCapacity);
/* Answer time-out in milliseconds. */
typedef void(KALVEX_CALL *SetTout_fn)(int32_t timeout);
/* Optional: why the last call failed on the port; fills `failure` when not null. */
typedef int32_t(KALVEX_CALL *kalvex_last_error_fn)(KalvexFailure *failure);

/* One transaction on an RTU line as it went over the wire (kalvex_listen_frames). */
typedef struct KalvexFrame
{
    const uint8_t *request; /* the request frame, its CRC included */
    int32_t requestLength;
    const uint8_t *reply; /* every byte received for it, a broken or partial reply included;
                             null when none came */
    int32_t replyLength;
    int64_t sentUs; /* CLOCK_MONOTONIC, microseconds: just before the request was written */
    int64_t endedUs; /* when the last reply byte came, or the wait for one ended */
} KalvexFrame;
/* Called once for each transaction sent, from within invoke_modb; the bytes live only for the
 * call. */
typedef void(KALVEX_CALL *kalvex_frame_listener_fn)(const KalvexFrame *frame, void *context);
/* Optional: sets the listener (null: none) and the context it is given. */
typedef void(KALVEX_CALL *kalvex_listen_frames_fn)(kalvex_frame_listener_fn listener,
                                                   void *context);

/* Optional: sends a read of `count` holding registers from `first` at `station` on an RTU line
 * and returns without waiting for the reply. The next invoke_modb that asks for exactly this
 * read takes the reply as its own, its answer time-out counted from this sending; any other
 * call of invoke_modb or kalvex_send_read first waits for that reply and drops it. Opening a
 * port forgets it. 0 when sent; otherwise a result code, and nothing is pending (a gateway
 * line: KALVEX_UNSUPPORTED_FUNCTION). */
typedef int32_t(KALVEX_CALL *kalvex_send_read_fn)(uint8_t station, uint16_t first, uint16_t count);

/* The five entry points as bound by the tool, in the order they are looked up. */
typedef struct KalvexEntryPoints
{
    init_comm_fn init_comm;
    invoke_modb_fn invoke_modb;
    EnumParameters_fn EnumParameters;
    Send_And_Receive_fn Send_And_Receive;
    SetTout_fn SetTout;
} KalvexEntryPoints;

#ifdef __cplusplus
}
#endif

#endif
