// The control is built without Scintilla's lexers (the editor shows plain
// text); the widget still asks for them to be linked in once.
extern "C" int Scintilla_LinkLexers() { return 1; }
