// The D2XX-shaped driver interface the port talks to. Three backends implement it
// (libftdi1 for real adapters on Linux, FTDI's own ftd2xx.dll loaded at run time on
// Windows, the emulated adapter for tests and the demo); exactly one is linked into
// each executable.
#ifndef QUORIN_D2XX_H
#define QUORIN_D2XX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *FT_HANDLE;
typedef uint32_t FT_STATUS;

enum {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_OTHER_ERROR = 18
};

enum {
    FT_OPEN_BY_SERIAL_NUMBER = 1, /* FT_OpenEx: the argument is the serial, a C string */
    FT_OPEN_BY_LOCATION = 4       /* FT_OpenEx: the argument is the LocId, cast to a pointer */
};

/* FT_DEVICE_LIST_INFO_NODE.Flags */
enum {
    FT_FLAGS_OPENED = 1,
    /* Ours, not D2XX's: the device's strings could not be read (no permission on its USB
       node), so serial and description are empty for that reason and not for lack of them. */
    FT_FLAGS_UNREADABLE = 0x100
};

enum {
    FT_BITS_8 = 8,
    FT_STOP_BITS_1 = 0,
    FT_PARITY_NONE = 0,
    FT_PURGE_RX = 1,
    FT_PURGE_TX = 2
};

typedef struct FT_DEVICE_LIST_INFO_NODE {
    uint32_t Flags;
    uint32_t Type;
    uint32_t ID;
    uint32_t LocId;
    char SerialNumber[16];
    char Description[64];
    FT_HANDLE ftHandle;
} FT_DEVICE_LIST_INFO_NODE;

FT_STATUS FT_Open(int deviceNumber, FT_HANDLE *handle);
/* Opens the listed device with the given serial or location: FT_DEVICE_NOT_FOUND when none. */
FT_STATUS FT_OpenEx(void *arg, uint32_t flags, FT_HANDLE *handle);
FT_STATUS FT_Close(FT_HANDLE h);
FT_STATUS FT_Read(FT_HANDLE h, void *buf, uint32_t toRead, uint32_t *read);
FT_STATUS FT_Write(FT_HANDLE h, void *buf, uint32_t toWrite, uint32_t *written);
FT_STATUS FT_SetBaudRate(FT_HANDLE h, uint32_t baud);
FT_STATUS FT_SetDataCharacteristics(FT_HANDLE h, uint8_t wordLength, uint8_t stopBits, uint8_t parity);
FT_STATUS FT_SetLatencyTimer(FT_HANDLE h, uint8_t ms);
FT_STATUS FT_SetTimeouts(FT_HANDLE h, uint32_t readMs, uint32_t writeMs);
FT_STATUS FT_GetStatus(FT_HANDLE h, uint32_t *rxQueue, uint32_t *txQueue, uint32_t *events);
FT_STATUS FT_Purge(FT_HANDLE h, uint32_t mask); /* 1 = receive, 2 = transmit */
FT_STATUS FT_GetQueueStatus(FT_HANDLE h, uint32_t *rxQueue);
FT_STATUS FT_CreateDeviceInfoList(uint32_t *count);
FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *list, uint32_t *count);

/* Ours, not D2XX's: whether the driver itself can be used. A backend that loads the
   vendor's library at run time says here that it is missing (QUORIN_DRIVER_MISSING) or
   lacks a function (QUORIN_DRIVER_INCOMPLETE, *detail names it); the others always
   answer QUORIN_DRIVER_OK. detail may be NULL. */
enum { QUORIN_DRIVER_OK = 0, QUORIN_DRIVER_MISSING = 1, QUORIN_DRIVER_INCOMPLETE = 2 };
int QUORIN_DriverProblem(const char **detail);
/* Ours: what FT_DEVICE_LIST_INFO_NODE.LocId holds. libftdi1 and the emulated adapter put the
   USB bus number above the device address (QUORIN_LOCATION_BUS_DEVICE); FTDI's driver on
   Windows numbers the hub ports on the way to the device (QUORIN_LOCATION_PORTS). */
enum { QUORIN_LOCATION_BUS_DEVICE = 0, QUORIN_LOCATION_PORTS = 1 };
int QUORIN_LocationKind(void);

#ifdef __cplusplus
}
#endif

#endif
