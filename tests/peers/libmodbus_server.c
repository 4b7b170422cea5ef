/* A Modbus RTU slave built on libmodbus, for the tests: the first argument
 * is the port, the second the unit. 100 coils, 100 discrete inputs, 100
 * holding and 100 input registers from address 0, holding i = 1000 + i,
 * input i = 2000 + i; anything beyond answers exception 2. */
#include <modbus.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    modbus_t *ctx = modbus_new_rtu(argv[1], 9600, 'N', 8, 1);
    modbus_set_slave(ctx, atoi(argv[2]));
    modbus_mapping_t *map = modbus_mapping_new(100, 100, 100, 100);
    for (int i = 0; i < 100; ++i) {
        map->tab_registers[i] = (uint16_t)(1000 + i);
        map->tab_input_registers[i] = (uint16_t)(2000 + i);
        map->tab_bits[i] = (uint8_t)(i % 3 == 0);
        map->tab_input_bits[i] = (uint8_t)(i % 2);
    }
    if (modbus_connect(ctx) != 0)
        return 1;
    printf("ready\n");
    fflush(stdout);
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
        const int n = modbus_receive(ctx, query);
        if (n > 0)
            modbus_reply(ctx, query, n, map);
    }
}
