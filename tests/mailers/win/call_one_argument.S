# int callWithOneArgument(void* function, const void* argument, int* stackDelta)
# Calls function(argument) and stores how far the stack pointer moved across
# the call: 0 when the callee removed its argument (stdcall), -4 when it left
# it for the caller (cdecl).
    .text
    .globl _callWithOneArgument
_callWithOneArgument:
    pushl %ebp
    movl %esp, %ebp
    pushl %esi
    movl %esp, %esi
    pushl 12(%ebp)
    call *8(%ebp)
    movl %esp, %ecx
    subl %esi, %ecx
    movl 16(%ebp), %edx
    movl %ecx, (%edx)
    movl %esi, %esp
    popl %esi
    popl %ebp
    ret
