/* The libmodbus master of the benchmark: N reads of 10 holding registers,
 * each after an optional pause (the fifth argument, in ms) as our master makes. */
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    modbus_t *ctx = modbus_new_rtu(argv[1], 9600, 'N', 8, 1);
    modbus_set_slave(ctx, atoi(argv[2]));
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return 1;
    }
    const int n = atoi(argv[3]);
    const int pauseMs = argc > 4 ? atoi(argv[4]) : 0;
    uint16_t regs[10];
    struct timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    int failed = 0;
    for (int i = 0; i < n; ++i) {
        if (pauseMs > 0)
            usleep((useconds_t)pauseMs * 1000);
        if (modbus_read_registers(ctx, 0, 10, regs) != 10)
            ++failed;
    }
    clock_gettime(CLOCK_MONOTONIC, &b);
    printf("%.6f %d\n", (double)(b.tv_sec - a.tv_sec) + (double)(b.tv_nsec - a.tv_nsec) / 1e9, failed);
    /* freed, so that a sanitizer build does not end it as a leak before its output is flushed */
    modbus_close(ctx);
    modbus_free(ctx);
    return failed != 0;
}
