"""Encoding and decoding through the dialog, with real keys: what the file
holds afterwards and what the dialog says to a wrong password."""

import re

import desktop
from desktop import Program, TAG, check, encoded_document, file_bytes, key, type_text, wait_for, wait_for_bytes

case = desktop.case

ENCODE_TEXT = r"^Sie können den aktuellen Inhalt des Editorfeldes"
DECODE_TEXT = r"^Der aktuelle Inhalt des Editorfeldes ist verschlüsselt"
WRONG_PASSWORD = "Ungültiges Paßwort! Bitte versuchen Sie es noch einmal."

def open_file(program, name, data, wait_for_keys=True):
    p = Program(program)
    p.write(name, data)
    p.args = [name]
    p.start()
    if wait_for_keys:
        p.main_window(re.escape("Tolvendi - " + p.path(name)))
    return p


def dialog_takes_keys(p, match):
    dialog = p.wait_window_holding(match=match)
    wait_for("the encoding dialog to take the keys", lambda: p.is_active(dialog))


@case
def utf8_document_encoded_decoded_and_saved_keeps_its_bytes(program):
    text = "Grüße, 5 €\r\nÄrger über Öl\r\n"
    data = b"\xef\xbb\xbf" + text.encode("utf-8")
    p = open_file(program, "brief.txt", data)
    p.wait_editor_text(text)

    key("alt+k")
    dialog_takes_keys(p, ENCODE_TEXT)
    type_text("Tür7")
    key("Tab")
    type_text("Tür7")
    key("Return")
    p.wait_no_window_holding(match=ENCODE_TEXT)
    key("alt+s")
    wait_for("the encoded document on disk", lambda: (file_bytes(p.path("brief.txt")) or b"").startswith(TAG))

    key("alt+k")
    dialog_takes_keys(p, DECODE_TEXT)
    type_text("Tür7")
    key("Return")
    p.wait_no_window_holding(match=DECODE_TEXT)
    p.wait_editor_text(text)
    key("alt+s")
    wait_for_bytes(p.path("brief.txt"), data)


@case
def wrong_passwords_are_refused_with_their_message(program):
    plain = b"Geheimer Brief\r\n\xe4\xf6\xfc\r\n"
    data = encoded_document(plain, b"zehn Worte")
    # The load asks at once, before the main window takes the keys.
    p = open_file(program, "geheim.txt", data, wait_for_keys=False)
    _, question = p.message_box()
    check("Wollen Sie sie nun dekodieren?" in question, "the load asks to decode: %r" % question)
    key("Return")
    dialog_takes_keys(p, DECODE_TEXT)
    # Shorter, as long and longer than the right one.
    for wrong in ("falsch", "Zehn Worte", "ein viel zu langes Wort"):
        type_text(wrong)
        key("Return")
        box, said = p.message_box()
        check(said == WRONG_PASSWORD, "the message says %r" % said)
        key("Return")
        wait_for("the message to close", lambda: p.find_node(WRONG_PASSWORD) is None)
        dialog_takes_keys(p, DECODE_TEXT)
        check(file_bytes(p.path("geheim.txt")) == data, "the file is unchanged")
    type_text("zehn Worte")
    key("Return")
    p.wait_no_window_holding(match=DECODE_TEXT)
    p.wait_editor_text(plain.decode("cp1252"))
