#pragma once
// Text fields whose whole text is selected when they gain the focus, so that typing replaces it.
class QLineEdit;

// The focus handler body: selects the field's whole text.
void select_on_focus(QLineEdit* sender);
// Runs select_on_focus whenever `field` gains the focus (also through a mouse click, whose
// press would otherwise put the caret back in place of the selection).
void connect_select_on_focus(QLineEdit* field);
