/* int qelvm_stack_delta(void *fn, int slots)  (cdecl)
 *
 * Pushes `slots` zero argument slots, calls fn, and returns how far the
 * stack pointer is from where it was before the pushes: 0 when fn is a
 * stdcall function that pops exactly `slots` slots, -4 * slots when fn is
 * cdecl (the caller pops).  The stack pointer is restored either way. */
        .text
        .globl  _qelvm_stack_delta
_qelvm_stack_delta:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %esi
        pushl   %edi
        pushl   %ebx
        movl    %esp, %esi          /* the stack pointer before the pushes */
        movl    12(%ebp), %ecx
1:      testl   %ecx, %ecx
        jz      2f
        pushl   $0
        decl    %ecx
        jmp     1b
2:      call    *8(%ebp)
        movl    %esp, %eax
        subl    %esi, %eax
        movl    %esi, %esp
        popl    %ebx
        popl    %edi
        popl    %esi
        popl    %ebp
        ret
