/* Gives QEV_UINT32, the type the generated goal variable declarations use. */
typedef unsigned int QEV_UINT32;
