#pragma once

#include "core/HeapBlock.h"

namespace tarvex {

// Transposed direct form II state of an order-N filter, and its kernel:
//   y = b0·x + s0;  s(i−1) = b_i·x + s_i − a_i·y (i = 1 … N−1);  s(N−1) = b_N·x − a_N·y.
template <typename T>
class TDFII : private Uncopyable
{
public:
    explicit TDFII(int filterOrder) : order(filterOrder), state(filterOrder + 1) {}
    virtual ~TDFII() = default;

    // Audio thread; N is the filter order, fixed at compile time so the loop unrolls.
    template <int N>
    T process(T x, const T* b, const T* a)
    {
        T* s = state.getData();
        const T y = b[0] * x + s[0];
        for (int i = 1; i < N; ++i)
            s[i - 1] = b[i] * x + s[i] - a[i] * y;
        s[N - 1] = b[N] * x - a[N] * y;
        return y;
    }

    void reset()
    {
        for (int k = 0; k <= order; ++k)
            state[k] = T(0);
    }

    const int order;
    HeapBlock<T> state;
};

} // namespace tarvex
