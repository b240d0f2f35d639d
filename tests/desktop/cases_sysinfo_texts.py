"""What the system information window reads from the settings folder."""

import os

import desktop
from desktop import Program, key

case = desktop.case


@case
def keyboard_line_reads_system_ini_whatever_its_case(program):
    p = Program(program)
    # The keyboard line asks for "System.ini", the other lines "system.ini".
    with open(os.path.join(p.config, "Tolvendi", "system.ini"), "wb") as ini:
        ini.write(b"[boot.description]\r\nkeyboard.typ=Deutsch (QWERTZ)\r\nmouse.drv=PS/2-Maus\r\n")
    p.start()
    p.main_window("Tolvendi")
    key("alt+y")
    p.wait_text("Tastatur: Deutsch (QWERTZ)")
    p.wait_text("Maus: PS/2-Maus")
