// placeholder until the EEPROM cases are written
