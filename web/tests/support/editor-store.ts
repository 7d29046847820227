// Puts the page's editor back to its start: its record's fields and the actions' own memory
// (the pending plan), so that each test starts from none.

import { editor, editorActions } from "../../src/editor";

export function resetPageEditor(): void {
  editorActions.resetEditor(null);
  Object.assign(editor, { active: false, job: null, preview: true, wantFormat: null });
}
