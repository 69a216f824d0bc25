/*
 * Pairix: the Bluetooth pairing module.
 *
 * Finds the product's GPS receiver by its device name, pairs with it using a
 * fixed PIN and registers a virtual serial port bound to it, so that the
 * program reads the receiver like a cable port. The program loads the module
 * at run time and binds the six exports by name; the Pairix...Fn types below
 * are their shapes.
 *
 * The exports keep module-wide state (the found device address, the ports
 * registered, whether the pairing interface is loaded) and are meant for one
 * thread: they take no lock.
 *
 * Results: PAIRIX_OK (0) success, 1 pairing interface unavailable, 2 radio
 * stays off, 3 receiver not found, 4 pairing failed, 5 no port could be
 * created, 6 nothing to close.
 */
#ifndef PAIRIX_H
#define PAIRIX_H

#include <stdint.h>

#if defined(PAIRIX_BUILD)
#define PAIRIX_API __attribute__((visibility("default")))
#else
#define PAIRIX_API
#endif

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#define PAIRIX_OK 0
#define PAIRIX_ERR_NO_PAIRING 1
#define PAIRIX_ERR_RADIO_OFF 2
#define PAIRIX_ERR_NOT_FOUND 3
#define PAIRIX_ERR_PAIRING 4
#define PAIRIX_ERR_NO_PORT 5
#define PAIRIX_ERR_NOTHING_TO_CLOSE 6

/* Loads the pairing interface and makes sure the radio is on, switching it to
 * discoverable and waiting 500 ms when it was off. Returns 0, 1 or 2. */
PAIRIX_API int32_t BTInitialize(void);

/* The whole sequence: pairing interface, radio, the receiver by either of its
 * two names, pairing, then the first free port of 3..9 into *port (set to 0
 * first). Ports registered before stay registered. Returns 0 (port set), 1,
 * 2, 3, 4 or 5; a null port gives 5 and does nothing. */
PAIRIX_API int32_t Pairix(int32_t* port);

/* Releases every port the module registered, then unloads the pairing
 * interface. Returns 0, or 6 when no port was registered or one could not be
 * released (that port stays registered and the interface stays loaded). */
PAIRIX_API int32_t BTClose(void);

/* Looks for the device whose name is exactly `name` (UTF-16, case and blanks
 * count), twice when the first inquiry finds nothing, and keeps its address.
 * Returns 0 when found, else 3 (a null name finds nothing). */
PAIRIX_API int32_t BTDeviceInquiry(const char16_t* name);

/* Pairs with the kept address through the interface that BTInitialize or
 * Pairix loaded, once more after 100 ms when refused. Returns 0, or 4 (also
 * when the interface is not loaded). */
PAIRIX_API int32_t BTDevicePair(void);

/* Registers a port for the kept address at the first free number of 1..9 and
 * writes the number into *port. Ports registered before stay registered.
 * Returns 0 (port set) or 5; a null port gives 5 and does nothing. */
PAIRIX_API int32_t BTGetCOMPort(int32_t* port);

typedef int32_t (*PairixInitializeFn)(void);
typedef int32_t (*PairixPairixFn)(int32_t* port);
typedef int32_t (*PairixCloseFn)(void);
typedef int32_t (*PairixDeviceInquiryFn)(const char16_t* name);
typedef int32_t (*PairixDevicePairFn)(void);
typedef int32_t (*PairixGetComPortFn)(int32_t* port);

#ifdef __cplusplus
}
#endif

#endif /* PAIRIX_H */
