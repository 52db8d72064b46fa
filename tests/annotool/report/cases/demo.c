/* step returns 1 when x is positive, otherwise 0; helper returns 2. */
int step(int x)
{
    if (x > 0)
        return 1;
    return 0;
}

int helper(void) { return 2; }
