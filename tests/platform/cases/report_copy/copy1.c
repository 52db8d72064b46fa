/* Declares four file-scope int variables and nothing else. */
int a;
int b;
int c;
int d;
