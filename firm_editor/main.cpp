/*
 * Starts the firm editor by handing the command line to EditorStart and returning its exit code.
 */
#include "firm_editor/editorstart.h"

int main(int argc, char **argv)
{
    return EditorStart(argc, argv);
}
